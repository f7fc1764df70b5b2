// The writer is a child process, forked while the monitor has no other
// thread. It reads requests from one pipe and answers on another, and ends
// when the request pipe closes: when the monitor has ended, or has closed it
// after its last request. It ignores the terminal's Ctrl+C and hang-up and a
// termination request, so that it always writes what it was given first; a
// writer that ended all the same is started again on the next request.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "run/console_output.h"
#include "run/disk_writer.h"

namespace ombrilo {
namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void serveRequests(int requests, int replies, int console, const std::string& targetHost,
                   const std::function<void()>& awaitDisk) {
  // Console text nobody can take is gone, as on a console.
  DiskWrites writes(targetHost,
                    [console](std::string_view text) { (void)writeAll(console, text); });
  MessageReader reader;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(requests, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    reader.feed({buffer, static_cast<std::size_t>(count)});
    while (const std::optional<DiskRequest> request = reader.nextRequest()) {
      if (awaitDisk) awaitDisk();
      // A monitor that has gone no longer needs the answer.
      (void)writeAll(replies, encode(writes.write(*request)));
    }
  }
}

[[noreturn]] void runWriterProcess(int requests, int replies, const std::string& targetHost) {
  ::prctl(PR_SET_NAME, "ombrilo-writer");
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
    ::signal(signalNumber, SIG_IGN);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // A console that is a file is written here, as the log is; other standard
  // streams are let go: holding a pipe that reads them would keep it open
  // after the monitor has ended.
  const int console = consoleIsAFile(STDOUT_FILENO) ? ::fcntl(STDOUT_FILENO, F_DUPFD, 3) : -1;
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != requests && fd != replies && fd != console) ::close(fd);
  }
  serveRequests(requests, replies, console, targetHost, nullptr);
  ::_exit(0);
}

}  // namespace

struct DiskWriter::Channel {
  std::string targetHost;
  std::function<void()> awaitDisk;
  int requests = -1;  // our ends, both non-blocking
  int replies = -1;
  pid_t process = -1;
  std::thread thread;  // the writer, when a test stands in for the disk

  std::mutex mutex;
  std::deque<DiskRequest> waiting;
  std::string sending;  // what is left of the request being passed on
  std::uint64_t lastSequence = 0;
  MessageReader reader;

  void start() {
    int toWriter[2];
    int fromWriter[2];
    if (::pipe2(toWriter, O_CLOEXEC) != 0) return;
    if (::pipe2(fromWriter, O_CLOEXEC) != 0) {
      ::close(toWriter[0]);
      ::close(toWriter[1]);
      return;
    }
    if (awaitDisk) {
      thread = std::thread([this, in = toWriter[0], out = fromWriter[1]] {
        serveRequests(in, out, STDOUT_FILENO, targetHost, awaitDisk);
        ::close(in);
        ::close(out);
      });
    } else {
      process = ::fork();
      if (process == 0) runWriterProcess(toWriter[0], fromWriter[1], targetHost);
      ::close(toWriter[0]);
      ::close(fromWriter[1]);
    }
    requests = toWriter[1];
    replies = fromWriter[0];
    ::fcntl(requests, F_SETFL, O_NONBLOCK);
    ::fcntl(replies, F_SETFL, O_NONBLOCK);
  }

  // The writer ended (killed from outside): what it was given is lost, and a
  // new one takes the next requests. It has closed its pipes, so it is gone
  // or about to be: it is waited for.
  void restart() {
    end(true);
    sending.clear();
    reader = MessageReader();
    start();
  }

  // Closes our ends: the writer ends once it has written what it holds.
  void end(bool waitForIt) {
    if (requests >= 0) ::close(requests);
    requests = -1;
    if (thread.joinable()) thread.join();
    if (replies >= 0) ::close(replies);
    replies = -1;
    if (process > 0) ::waitpid(process, nullptr, waitForIt ? 0 : WNOHANG);
    process = -1;
  }

  // Under the lock.
  void flush() {
    for (;;) {
      if (sending.empty()) {
        if (waiting.empty() || requests < 0) return;
        sending = encode(waiting.front());
        waiting.pop_front();
      }
      const ssize_t written = ::write(requests, sending.data(), sending.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EPIPE) {
        restart();
        continue;
      }
      if (written <= 0) return;  // the writer takes no more now
      sending.erase(0, static_cast<std::size_t>(written));
    }
  }
};

DiskWriter::DiskWriter(std::string targetHost, std::function<void()> awaitDisk)
    : channel_(std::make_unique<Channel>()) {
  channel_->targetHost = std::move(targetHost);
  channel_->awaitDisk = std::move(awaitDisk);
  channel_->start();
}

DiskWriter::~DiskWriter() {
  const std::lock_guard lock(channel_->mutex);
  // A writer that has been given everything ends at once; one that has not
  // taken it all is held by the disk and not waited for.
  channel_->end(channel_->waiting.empty() && channel_->sending.empty());
}

std::uint64_t DiskWriter::send(DiskRequest request) {
  const std::lock_guard lock(channel_->mutex);
  request.sequence = ++channel_->lastSequence;
  channel_->waiting.push_back(std::move(request));
  if (channel_->waiting.size() > backlog) channel_->waiting.pop_front();
  channel_->flush();
  return channel_->lastSequence;
}

std::uint64_t DiskWriter::lastSent() const {
  const std::lock_guard lock(channel_->mutex);
  return channel_->lastSequence;
}

void DiskWriter::flush() {
  const std::lock_guard lock(channel_->mutex);
  channel_->flush();
}

std::vector<DiskReply> DiskWriter::takeReplies() {
  const std::lock_guard lock(channel_->mutex);
  std::vector<DiskReply> replies;
  char buffer[16 * 1024];
  ssize_t count;
  do {
    count = ::read(channel_->replies, buffer, sizeof buffer);
    if (count > 0) channel_->reader.feed({buffer, static_cast<std::size_t>(count)});
  } while (count > 0 || (count < 0 && errno == EINTR));
  while (std::optional<DiskReply> reply = channel_->reader.nextReply()) {
    replies.push_back(std::move(*reply));
  }
  if (count == 0 && channel_->process > 0) channel_->restart();
  return replies;
}

std::intptr_t DiskWriter::repliesHandle() const { return channel_->replies; }

std::intptr_t DiskWriter::requestsHandle() const {
  const std::lock_guard lock(channel_->mutex);
  const bool waiting = !channel_->sending.empty() || !channel_->waiting.empty();
  return waiting ? channel_->requests : -1;
}

}  // namespace ombrilo
