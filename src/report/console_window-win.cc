#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/wide_text-win.h"
#include "platform/windows_command_line.h"
#include "report/console_window.h"

namespace ombrilo::report {

std::vector<std::string> programArguments(int, char**) {
  return windowsArguments(toUtf8(GetCommandLineW()));
}

std::FILE* binaryStandardOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  return stdout;
}

// Alone on its console: nobody started us from a console that stays open.
bool startedInOwnConsoleWindow() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void waitForEnter() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace ombrilo::report
