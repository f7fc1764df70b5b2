#include <windows.h>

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
                PROCESS_INFORMATION& process) {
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
  // No new console and no new process group: Ctrl+C at our console reaches it too.
  const BOOL started = CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr,
                                      TRUE, listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr,
                                      nullptr, &startup.StartupInfo, &process);
  DeleteProcThreadAttributeList(attributes);
  return started != 0;
}

}  // namespace

ChildRunner::ChildRunner(const std::vector<std::string>&)
    : environment_(std::make_unique<Environment>()) {}

ChildRunner::~ChildRunner() = default;

std::string ChildRunner::run(const std::string& program,
                             const std::vector<std::string>& arguments) const {
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return {};
  }
  const std::optional<std::wstring> executable = findExecutable(program);
  if (!executable) return {};

  Handle readEnd;
  Handle writeEnd;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0)) return {};
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);

  PROCESS_INFORMATION process{};
  const std::wstring commandLine = toWide(windowsCommandLine(toUtf8(*executable), arguments));
  const bool started = startChild(*executable, commandLine, writeEnd.get(), process);
  writeEnd.reset();
  if (!started) return {};
  const Handle processHandle(process.hProcess);
  const Handle threadHandle(process.hThread);

  // Read everything first: a chatty child must never block on a full pipe.
  std::string output;
  char buffer[4096];
  DWORD count;
  while (ReadFile(readEnd.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    output.append(buffer, count);
  }
  WaitForSingleObject(processHandle.get(), INFINITE);
  return output;
}

}  // namespace ombrilo
