#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/child_process.h"
#include "platform/executable_search.h"

extern char** environ;

namespace ombrilo {

struct ChildRunner::Environment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;  // NUL-terminated list into `entries`
};

namespace {

std::string_view variableName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::optional<FileIdentity> executableIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

std::optional<std::string> findExecutable(const std::string& program) {
  const char* searchPath = std::getenv("PATH");
  return chooseExecutable(posixSearchCandidates(program, searchPath ? searchPath : ""),
                          executableIdentity);
}

// Owns the spawn attributes; the child starts with default signal actions
// and nothing blocked, whatever we ignore or block ourselves.
class SpawnSetup {
 public:
  SpawnSetup(int outputFd, ChildGroup group) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, outputFd, STDERR_FILENO);
    // Descriptors we were given without close-on-exec must not reach it either.
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (group == ChildGroup::own) {
      posix_spawnattr_setpgroup(&attributes_, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes_, flags);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The exit status of a child that exited, else -1.
int exitStatusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

int waitForExit(pid_t child) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(child, &status, 0);
  } while (result < 0 && errno == EINTR);
  return result == child ? exitStatusOf(status) : -1;
}

bool hasExited(pid_t child, int& exitStatus) {
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(child, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == child) exitStatus = exitStatusOf(status);
  return result != 0;  // reaped, or not ours to wait for any more
}

// A descriptor that becomes readable when the child exits; -1 where the
// kernel has none (before Linux 5.3), and we then look every few milliseconds.
int exitDescriptor(pid_t child) { return static_cast<int>(::syscall(SYS_pidfd_open, child, 0)); }

// What a run may read of its child's output, and has read.
struct OutputBudget {
  std::size_t limit = 0;  // 0: no limit
  std::size_t read = 0;
  bool spent() const { return limit != 0 && read >= limit; }
};

// Reads what the pipe holds now, up to the budget and to `most` bytes; false
// once every writer has closed it, or the budget is spent.
bool readAvailable(int fd, const ChildRunner::OutputReader& reader, OutputBudget& budget,
                   std::size_t most = SIZE_MAX) {
  char buffer[16384];
  for (std::size_t taken = 0;;) {
    std::size_t wanted = std::min(sizeof buffer, most - taken);
    if (budget.limit != 0) wanted = std::min(wanted, budget.limit - budget.read);
    if (wanted == 0) return false;
    const ssize_t count = ::read(fd, buffer, wanted);
    if (count > 0) {
      budget.read += static_cast<std::size_t>(count);
      taken += static_cast<std::size_t>(count);
      reader(std::string_view(buffer, static_cast<std::size_t>(count)));
    } else if (count == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN;
    }
  }
}

// How often a run that may be cancelled looks at its flag.
constexpr int cancelCheckMilliseconds = 50;
// A child that ends soon, as a ping that is answered does, is woken for once,
// at its exit, and its output read then: the pipe holds far more than it
// prints. One still running after this long is read as it writes, so one that
// fills the pipe is held up no longer than this.
constexpr std::chrono::milliseconds quietStart{100};
// What is read of the pipe once the child is gone or given up on: more than
// a pipe holds, and a bound on a grandchild that goes on writing to it.
constexpr std::size_t leftoverLimit = std::size_t{1} << 20;

int millisecondsUntil(ChildRunner::Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - ChildRunner::Clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60'000));
}

// Reads the child's output until it has exited and its pipe is drained, or
// until the deadline or the budget is spent; true if it exited (and was
// reaped) in time. A child in a group of its own is ended with its group.
bool collect(pid_t child, ChildGroup group, int outputFd, ChildRunner::Clock::time_point deadline,
             const ChildRunner::OutputReader& reader, const std::atomic<bool>* cancel,
             OutputBudget& budget, int& exitStatus) {
  const int exitFd = exitDescriptor(child);
  // Without an exit descriptor the pipe is all there is to wait on.
  const ChildRunner::Clock::time_point followFrom =
      ChildRunner::Clock::now() + (exitFd < 0 ? ChildRunner::Clock::duration{} : quietStart);
  bool pipeOpen = true;
  bool exited = false;
  bool reaped = false;
  for (;;) {
    if (exitFd < 0) exited = reaped = hasExited(child, exitStatus);
    if (exited) break;
    int timeout = millisecondsUntil(deadline);
    if (timeout == 0 || (cancel != nullptr && cancel->load()) || budget.spent()) break;
    if (cancel != nullptr) timeout = std::min(timeout, cancelCheckMilliseconds);
    const bool following = ChildRunner::Clock::now() >= followFrom;
    if (!following) timeout = std::min(timeout, millisecondsUntil(followFrom));
    pollfd waits[2] = {{exitFd, POLLIN, 0}, {pipeOpen && following ? outputFd : -1, POLLIN, 0}};
    const int ready = ::poll(waits, 2, exitFd < 0 ? std::min(timeout, 5) : timeout);
    if (ready < 0 && errno != EINTR) break;
    if (waits[1].revents != 0) pipeOpen = readAvailable(outputFd, reader, budget);
    if (waits[0].revents != 0) exited = true;
  }
  if (exitFd >= 0) ::close(exitFd);
  if (!exited) {
    ::kill(group == ChildGroup::own ? -child : child, SIGKILL);
    waitForExit(child);
  }
  // What is left in the pipe: a grandchild may keep it open, and write to
  // it, for good.
  if (pipeOpen && !budget.spent()) readAvailable(outputFd, reader, budget, leftoverLimit);
  if (!exited) return false;
  if (!reaped) exitStatus = waitForExit(child);
  return true;
}

}  // namespace

ChildRunner::ChildRunner(const std::vector<std::string>& environmentOverrides, ChildGroup group)
    : environment_(std::make_unique<Environment>()), group_(group) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = variableName(*entry);
    bool overridden = false;
    for (const std::string& override : environmentOverrides) {
      overridden = overridden || variableName(override) == name;
    }
    if (!overridden) environment_->entries.emplace_back(*entry);
  }
  environment_->entries.insert(environment_->entries.end(), environmentOverrides.begin(),
                               environmentOverrides.end());
  for (std::string& entry : environment_->entries) environment_->pointers.push_back(entry.data());
  environment_->pointers.push_back(nullptr);
}

ChildRunner::~ChildRunner() = default;

ChildEnd ChildRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                          Clock::time_point deadline, const OutputReader& reader,
                          const std::atomic<bool>* cancel, int* exitStatus,
                          std::size_t outputLimit) const {
  // An argument with a NUL byte cannot be passed as it stands.
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return ChildEnd::notStarted;
  }
  const std::optional<std::string> executable = findExecutable(program);
  if (!executable) return ChildEnd::notStarted;

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return ChildEnd::notStarted;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  int spawnError;
  {
    const SpawnSetup setup(pipeFds[1], group_);
    spawnError = posix_spawn(&child, executable->c_str(), setup.actions(), setup.attributes(),
                             argv.data(), environment_->pointers.data());
  }
  ::close(pipeFds[1]);
  ChildEnd end = ChildEnd::notStarted;
  if (spawnError == 0) {
    // Our end only: the child's stays blocking, as programs expect.
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = -1;
    OutputBudget budget{outputLimit};
    end = collect(child, group_, pipeFds[0], deadline, reader, cancel, budget, status)
              ? ChildEnd::exited
          : budget.spent()                      ? ChildEnd::outputCut
          : cancel != nullptr && cancel->load() ? ChildEnd::cancelled
                                                : ChildEnd::timedOut;
    if (exitStatus != nullptr) *exitStatus = status;
  }
  ::close(pipeFds[0]);
  return end;
}

}  // namespace ombrilo
