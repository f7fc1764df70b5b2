#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include "report/output_file.h"

namespace ombrilo::report {

std::string openWithSystem(const std::filesystem::path& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", path.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return "the system has no program to open it";
  return {};
}

}  // namespace ombrilo::report
