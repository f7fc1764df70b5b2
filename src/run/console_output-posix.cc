#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "run/console_output.h"

namespace ombrilo {

namespace {

bool isAFile(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISBLK(info.st_mode); }

}  // namespace

bool consoleIsAFile(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && isAFile(info);
}

struct ConsoleOutput::Device {
  ConsoleBacklog lines;
  int fd = -1;
  bool ownFd = false;
  bool nonBlocking = false;
  bool socket = false;
  HandOver toDiskWriter;  // for a console that is a file
  std::string writing;    // what is left of the text being written

  Device(std::size_t backlog, int console, HandOver handOver) : lines(backlog), fd(console) {
    struct stat info {};
    if (::fstat(console, &info) != 0) return;
    if (isAFile(info)) {
      toDiskWriter = std::move(handOver);
      return;
    }
    if (S_ISSOCK(info.st_mode)) {
      socket = nonBlocking = true;  // MSG_DONTWAIT, for each send
      return;
    }
    // Non-blocking through a description of our own: setting O_NONBLOCK on
    // the shared one would change the terminal or pipe for the shell too.
    const std::string path = "/proc/self/fd/" + std::to_string(console);
    const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own < 0) return;  // no /proc: written as it comes, blocking
    fd = own;
    ownFd = nonBlocking = true;
  }
  ~Device() {
    if (ownFd) ::close(fd);
  }

  ssize_t writeSome(std::string_view text) const {
    if (socket) return ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return ::write(fd, text.data(), text.size());
  }

  void flush() {
    if (toDiskWriter) {
      while (!lines.empty()) toDiskWriter(lines.takeNext());
      return;
    }
    for (;;) {
      if (writing.empty()) writing = lines.takeNext();
      if (writing.empty()) return;
      const ssize_t written = writeSome(writing);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      // Nobody reads (a closed pipe): the text is gone, and the run goes on.
      if (written <= 0) writing.clear();
      writing.erase(0, static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
    }
  }

  bool waiting() const { return !writing.empty() || !lines.empty(); }
};

ConsoleOutput::ConsoleOutput(std::size_t backlog, int fd, HandOver toDiskWriter)
    : device_(std::make_unique<Device>(backlog, fd, std::move(toDiskWriter))) {}

ConsoleOutput::~ConsoleOutput() = default;

void ConsoleOutput::add(std::string text, ConsoleBacklog::Kind kind) {
  device_->lines.add(std::move(text), kind);
}

void ConsoleOutput::flush() { device_->flush(); }

std::intptr_t ConsoleOutput::writableHandle() const {
  return device_->nonBlocking && device_->waiting() ? device_->fd : -1;
}

bool ConsoleOutput::waitUntilWritten(Clock::time_point deadline) {
  for (;;) {
    device_->flush();
    if (!device_->waiting()) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd wait{device_->fd, POLLOUT, 0};
    ::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
  }
}

}  // namespace ombrilo
