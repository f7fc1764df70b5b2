#include <cstdio>

#include "report/console_window.h"

namespace ombrilo::report {

std::vector<std::string> programArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::FILE* binaryStandardOutput() { return stdout; }

// A terminal on these systems outlives the programs started in it.
bool startedInOwnConsoleWindow() { return false; }

void waitForEnter() {
  for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
  }
}

}  // namespace ombrilo::report
