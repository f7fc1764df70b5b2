#include <windows.h>

#include <cstdio>

#include "report/console_window.h"

namespace ombrilo::report {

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
