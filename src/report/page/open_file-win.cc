/*
 * Does the same work as the POSIX file with the Windows API and the wide calls of the C runtime,
 * and reports failure the same way, by a null stream or a non-empty text. The temporary file
 * passes from name to handle to descriptor to stream, and a step that fails releases what the one
 * before it made.
 */
#include <windows.h>
// after windows.h, which it builds on
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "report/page/output_file.h"
#include "report/read/spill_list.h"

namespace ombrilo::report {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

// The C runtime's tmpfile() writes to the root of the drive, where a user
// without administrator rights may not.
std::FILE* openTemporaryFile() {
  wchar_t directory[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
  // With 0 as its number GetTempFileNameW also creates the file, hence CREATE_ALWAYS below and the
  // DeleteFileW if it cannot be opened again.
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(directory, L"omb", 0, name) == 0) {
    return nullptr;
  }
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return nullptr;
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, "w+b");
  // The descriptor has taken the handle over, so _close frees both.
  if (file == nullptr) _close(descriptor);
  return file;
}

bool seekTo(std::FILE* file, std::size_t offset) {
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
}

std::string openWithSystem(const std::filesystem::path& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32.
  if (result <= 32) return "the system has no program to open it";
  return {};
}

}  // namespace ombrilo::report
