#include <windows.h>

#include "platform/console.h"
#include "platform/console_text.h"
#include "platform/wide_text-win.h"
#include "platform/windows_command_line.h"

namespace ombrilo {
namespace {

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// The ANSI arguments would lose every character outside the code page. Not
// CommandLineToArgvW: SHELL32 loads USER32, and Windows sends log-off and
// shutdown events to the console handler only of a process without USER32.
std::vector<std::string> commandLineArguments(int, char**) {
  return windowsArguments(toUtf8(GetCommandLineW()));
}

void writeOut(std::string_view utf8) { writeText(StandardStream::output, utf8); }

void keepRunningWithoutAReader() {}  // a failed write is only an error here

std::ptrdiff_t readIn(char* buffer, std::size_t capacity) {
  static const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static const bool fromConsole = isConsole(input);
  if (!fromConsole) {
    DWORD count;
    if (!ReadFile(input, buffer, static_cast<DWORD>(std::min<std::size_t>(capacity, 1u << 30)),
                  &count, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(count);
  }
  // Console text arrives as UTF-16; what does not fit the caller's buffer waits here.
  static std::string pending;
  if (pending.empty()) {
    wchar_t wide[4096];
    DWORD count;
    if (!ReadConsoleW(input, wide, 4096, &count, nullptr)) return -1;
    pending = toUtf8(std::wstring_view(wide, count));
    if (pending.empty()) return 0;
  }
  const std::size_t count = std::min(capacity, pending.size());
  pending.copy(buffer, count);
  pending.erase(0, count);
  return static_cast<std::ptrdiff_t>(count);
}

}  // namespace ombrilo
