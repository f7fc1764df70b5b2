#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"

namespace ombrilo {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

void writeOut(std::string_view utf8) {
  while (!utf8.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, utf8.data(), utf8.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere to write to (EPIPE, say): the run goes on regardless
    utf8.remove_prefix(static_cast<std::size_t>(written));
  }
}

void keepRunningWithoutAReader() { ::signal(SIGPIPE, SIG_IGN); }

std::ptrdiff_t readIn(char* buffer, std::size_t capacity) {
  ssize_t count;
  do {
    count = ::read(STDIN_FILENO, buffer, capacity);
  } while (count < 0 && errno == EINTR);
  return count;
}

}  // namespace ombrilo
