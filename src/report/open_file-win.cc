/*
 * Opens files through the wide-character calls of Windows and passes a page to the shell.
 */
#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include "report/output_file.h"

namespace ombrilo::report {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  // Widens byte by byte, which is enough for ASCII modes such as "wb".
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

std::string openWithSystem(const std::filesystem::path& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success as a value above 32.
  if (result <= 32) return "the system has no program to open it";
  return {};
}

}  // namespace ombrilo::report
