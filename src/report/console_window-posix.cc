#include <cstdio>

#include "report/console_window.h"

namespace ombrilo::report {

// A terminal on these systems outlives the programs started in it.
bool startedInOwnConsoleWindow() { return false; }

void waitForEnter() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace ombrilo::report
