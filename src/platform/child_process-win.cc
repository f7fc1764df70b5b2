#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/child_process.h"
#include "platform/executable_search.h"
#include "platform/wide_text-win.h"
#include "platform/windows_command_line.h"

namespace ombrilo {

struct ChildRunner::Environment {};

namespace {

std::string environmentVariable(const wchar_t* name, bool& isSet) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  isSet = size != 0;
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return toUtf8(value);
}

std::optional<FileIdentity> executableIdentity(const std::string& path) {
  const HANDLE file =
      CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<std::wstring> findExecutable(const std::string& program) {
  bool pathSet;
  bool extensionsSet;
  bool noCurrentDirectory;
  const std::string searchPath = environmentVariable(L"PATH", pathSet);
  std::string extensions = environmentVariable(L"PATHEXT", extensionsSet);
  if (!extensionsSet) extensions = ".COM;.EXE;.BAT;.CMD";
  environmentVariable(L"NoDefaultCurrentDirectoryInExePath", noCurrentDirectory);
  const std::optional<std::string> found =
      chooseExecutable(windowsSearchCandidates(program, searchPath, extensions, noCurrentDirectory),
                       executableIdentity);
  if (!found) return std::nullopt;

  // CreateProcessW would hand a batch file to cmd.exe, which reads the
  // target's characters as its own syntax: start programs only.
  std::wstring path = toWide(*found);
  std::wstring extension = path.substr(path.size() >= 4 ? path.size() - 4 : 0);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  if (extension != L".exe" && extension != L".com") return std::nullopt;

  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::nullopt;
    if (length < full.size()) {
      full.resize(length);
      return full;
    }
    full.resize(length);
  }
}

class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_;
};

// Only the pipe's write end may reach the child: it is the one inheritable
// handle, and the attribute list names it alone.
bool startChild(const std::wstring& executable, std::wstring commandLine, HANDLE output,
                ChildGroup group, PROCESS_INFORMATION& process) {
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  HANDLE inherited = output;
  const bool listed =
      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                sizeof inherited, nullptr, nullptr) != 0;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = output;
  startup.lpAttributeList = listed ? attributes : nullptr;
  // No new console. In our process group Ctrl+C at our console reaches it
  // too; in a new one it does not, and only we end it. Suspended until it is
  // in its job, so that nothing it starts escapes.
  const DWORD flags = CREATE_SUSPENDED | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0) |
                      (group == ChildGroup::own ? CREATE_NEW_PROCESS_GROUP : 0);
  const BOOL started =
      CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                     nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  return started != 0;
}

// An anonymous pipe cannot be waited on with a timeout: the read end is a
// named pipe opened for overlapped reading, the write end a plain handle.
bool createOutputPipe(Handle& readEnd, Handle& writeEnd) {
  static LONG pipeNumber = 0;
  const std::wstring name = L"\\\\.\\pipe\\ombrilo-" + std::to_wstring(GetCurrentProcessId()) +
                            L"-" + std::to_wstring(InterlockedIncrement(&pipeNumber));
  *readEnd.out() = CreateNamedPipeW(
      name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64 * 1024, 0, nullptr);
  if (readEnd.get() == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  *writeEnd.out() =
      CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr);
  return writeEnd.get() != INVALID_HANDLE_VALUE;
}

DWORD millisecondsUntil(ChildRunner::Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildRunner::Clock::now());
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

// Reads the child's output until it has exited and what it left in the pipe
// is read, or until the deadline; true if it exited in time.
bool collect(HANDLE process, HANDLE pipe, ChildRunner::Clock::time_point deadline,
             const ChildRunner::OutputReader& reader, const std::atomic<bool>* cancel,
             std::size_t outputLimit, bool& outputCut) {
  std::size_t outputRead = 0;
  // Hands on what was read, up to the limit; false once the limit is reached.
  const auto take = [&](const char* data, DWORD count) {
    std::size_t size = count;
    if (outputLimit != 0) size = std::min(size, outputLimit - outputRead);
    outputRead += size;
    if (size > 0) reader(std::string_view(data, size));
    outputCut = outputLimit != 0 && outputRead >= outputLimit;
    return !outputCut;
  };
  const Handle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  char buffer[16384];
  bool pipeOpen = readDone.get() != nullptr;
  bool reading = false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = readDone.get();
  for (;;) {
    if (pipeOpen && !reading) {
      ResetEvent(readDone.get());
      DWORD count = 0;
      if (ReadFile(pipe, buffer, sizeof buffer, &count, &overlapped)) {
        if (!take(buffer, count)) return false;
        continue;
      }
      reading = GetLastError() == ERROR_IO_PENDING;
      pipeOpen = reading;
    }
    const HANDLE waits[2] = {process, readDone.get()};
    const DWORD left = millisecondsUntil(deadline);
    const bool cancelled = cancel != nullptr && cancel->load();
    const DWORD signalled =
        cancelled ? WAIT_TIMEOUT
                  : WaitForMultipleObjects(pipeOpen ? 2 : 1, waits, FALSE,
                                           cancel != nullptr ? std::min<DWORD>(left, 50) : left);
    // A shorter wait to look at the flag again, with time left: wait on.
    if (signalled == WAIT_TIMEOUT && !cancelled && left > 50 && cancel != nullptr &&
        !cancel->load()) {
      continue;
    }
    if (signalled == WAIT_OBJECT_0 + 1) {
      DWORD count = 0;
      reading = false;
      if (GetOverlappedResult(pipe, &overlapped, &count, FALSE) && count > 0) {
        if (!take(buffer, count)) return false;
      } else if (GetLastError() != ERROR_MORE_DATA) {
        pipeOpen = false;
      }
      continue;
    }
    if (reading) {
      // Whatever the read already got stays ours; the rest of it is cancelled.
      CancelIoEx(pipe, &overlapped);
      DWORD count = 0;
      if (GetOverlappedResult(pipe, &overlapped, &count, TRUE) && count > 0) {
        take(buffer, count);
      }
    }
    if (signalled != WAIT_OBJECT_0) return false;
    // Exited: only what is already in the pipe, since a process it started
    // may hold the pipe open for good.
    DWORD available = 0;
    while (pipeOpen && PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) &&
           available > 0) {
      DWORD count = 0;
      ResetEvent(readDone.get());
      const DWORD wanted = std::min<DWORD>(available, sizeof buffer);
      if (!ReadFile(pipe, buffer, wanted, &count, &overlapped) &&
          !GetOverlappedResult(pipe, &overlapped, &count, TRUE)) {
        break;
      }
      if (!take(buffer, count)) break;
    }
    return true;
  }
}

}  // namespace

ChildRunner::ChildRunner(const std::vector<std::string>&, ChildGroup group)
    : environment_(std::make_unique<Environment>()), group_(group) {}

ChildRunner::~ChildRunner() = default;

ChildEnd ChildRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                          Clock::time_point deadline, const OutputReader& reader,
                          const std::atomic<bool>* cancel, int* exitStatus,
                          std::size_t outputLimit) const {
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return ChildEnd::notStarted;
  }
  const std::optional<std::wstring> executable = findExecutable(program);
  if (!executable) return ChildEnd::notStarted;

  Handle readEnd;
  Handle writeEnd;
  if (!createOutputPipe(readEnd, writeEnd)) return ChildEnd::notStarted;

  // The job ends the child at the deadline, and on closing everything it
  // started that is still running.
  const Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  PROCESS_INFORMATION process{};
  const std::wstring commandLine = toWide(windowsCommandLine(toUtf8(*executable), arguments));
  const bool started = startChild(*executable, commandLine, writeEnd.get(), group_, process);
  writeEnd.reset();
  if (!started) return ChildEnd::notStarted;
  const Handle processHandle(process.hProcess);
  const Handle threadHandle(process.hThread);
  const bool inJob = job.get() != nullptr && AssignProcessToJobObject(job.get(), process.hProcess);
  ResumeThread(threadHandle.get());

  bool outputCut = false;
  if (collect(processHandle.get(), readEnd.get(), deadline, reader, cancel, outputLimit,
              outputCut)) {
    DWORD code = 0;
    if (exitStatus != nullptr && GetExitCodeProcess(processHandle.get(), &code)) {
      *exitStatus = static_cast<int>(code);
    }
    return ChildEnd::exited;
  }
  if (inJob) {
    TerminateJobObject(job.get(), 1);
  } else {
    TerminateProcess(processHandle.get(), 1);
  }
  WaitForSingleObject(processHandle.get(), INFINITE);
  if (outputCut) return ChildEnd::outputCut;
  return cancel != nullptr && cancel->load() ? ChildEnd::cancelled : ChildEnd::timedOut;
}

}  // namespace ombrilo
