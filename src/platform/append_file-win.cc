#include <windows.h>

#include "platform/append_file.h"
#include "platform/wide_text-win.h"

namespace ombrilo {
namespace {

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
const std::intptr_t noHandle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);

}  // namespace

std::optional<AppendFile> AppendFile::open(const std::string& path, std::string& error) {
  if (path.find('\0') != std::string::npos) {
    error = "open " + path + ": " + systemMessage(ERROR_INVALID_NAME);
    return std::nullopt;
  }
  // Append-only access puts every write at the end of the file, even when
  // other processes write to it too; read access shows whether its last line
  // was finished. Without FILE_SHARE_DELETE the file cannot be deleted or
  // renamed while we hold it, so no line goes into a file that is gone. A
  // reparse point (a symbolic link, a junction) is opened as itself, and
  // refused below. The handle is not inheritable.
  const HANDLE file = CreateFileW(
      toWide(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "open " + path + ": " + systemMessage(GetLastError());
    return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular =
      GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!regular) {
    CloseHandle(file);
    error = "open " + path + ": not a regular file";
    return std::nullopt;
  }
  return AppendFile(reinterpret_cast<std::intptr_t>(file));
}

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = noHandle;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = noHandle;
  }
  return *this;
}

AppendFile::~AppendFile() { close(); }

void AppendFile::close() {
  if (handle_ != noHandle) CloseHandle(asHandle(handle_));
  handle_ = noHandle;
}

std::optional<std::uint64_t> AppendFile::size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(asHandle(handle_), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool AppendFile::endsWithNewline(std::uint64_t size) const {
  if (size == 0) return true;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(size - 1);
  at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
  char last;
  DWORD count = 0;
  if (!ReadFile(asHandle(handle_), &last, 1, &count, &at) || count != 1) return true;
  return last == '\n';
}

// The file cannot be deleted or renamed while we hold it (see open).
bool AppendFile::isAt(const std::string&) const { return true; }

namespace {

// Windows locks are mandatory: a lock on the data would stop the report, or
// a viewer, from reading it. A byte far beyond any log's end serves instead.
OVERLAPPED lockedByte() {
  OVERLAPPED at{};
  at.Offset = 0;
  at.OffsetHigh = 0x7FFFFFFF;
  return at;
}

}  // namespace

void AppendFile::lock() {
  OVERLAPPED at = lockedByte();
  LockFileEx(asHandle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

void AppendFile::unlock() {
  OVERLAPPED at = lockedByte();
  UnlockFileEx(asHandle(handle_), 0, 1, 0, &at);
}

bool AppendFile::append(std::string_view bytes, std::string& error) {
  DWORD written = 0;
  const bool ok = WriteFile(asHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()),
                            &written, nullptr) != 0;
  if (ok && written == bytes.size()) return true;
  const DWORD reason = ok ? ERROR_DISK_FULL : GetLastError();
  if (written > 0) {
    // Only part of the line got in: take it back through a second handle that
    // may move the end of the file, so that the file never holds a broken line.
    const HANDLE resizer =
        ReOpenFile(asHandle(handle_), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    LARGE_INTEGER end;
    if (resizer != INVALID_HANDLE_VALUE) {
      if (GetFileSizeEx(resizer, &end) && end.QuadPart >= written) {
        FILE_END_OF_FILE_INFO cut{};
        cut.EndOfFile.QuadPart = end.QuadPart - written;
        SetFileInformationByHandle(resizer, FileEndOfFileInfo, &cut, sizeof cut);
      }
      CloseHandle(resizer);
    }
  }
  error = systemMessage(reason);
  return false;
}

void keepRunningPastFileSizeLimit() {}

void createDirectory(const std::string& directory) {
  CreateDirectoryW(toWide(directory).c_str(), nullptr);
}

bool fileNamesFollowWindowsRules() { return true; }

// A separator inside the name makes a subdirectory; repeated ones collapse.
std::string pathInDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path.push_back('\\');
  for (const char c : name) {
    const bool separator = c == '\\' || c == '/';
    if (separator && path.back() == '\\') continue;
    path.push_back(separator ? '\\' : c);
  }
  return path;
}

}  // namespace ombrilo
