/*
 * Reads and writes go straight to the standard descriptors, with no buffer kept in between.
 */
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/console_text.h"

namespace ombrilo {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // With argc 0 there is no name to skip, and the range stays empty.
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void writeOut(std::string_view utf8) { writeText(StandardStream::output, utf8); }

void keepRunningWithoutAReader() { ::signal(SIGPIPE, SIG_IGN); }

std::ptrdiff_t readIn(char* buffer, std::size_t capacity) {
  ssize_t count;
  do {
    count = ::read(STDIN_FILENO, buffer, capacity);
  } while (count < 0 && errno == EINTR);
  return count;
}

}  // namespace ombrilo
