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
  // other processes write to it too. The handle is not inheritable.
  const HANDLE file = CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "open " + path + ": " + systemMessage(GetLastError());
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

bool AppendFile::append(std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(asHandle(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) &&
         written == bytes.size();
}

void keepRunningPastFileSizeLimit() {}

void createDirectory(const std::string& directory) {
  CreateDirectoryW(toWide(directory).c_str(), nullptr);
}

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
