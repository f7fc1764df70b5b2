#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
  explicit SpawnSetup(int outputFd) {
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
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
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

void readToEnd(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return;
    }
  }
}

void waitForExit(pid_t child) {
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildRunner::ChildRunner(const std::vector<std::string>& environmentOverrides)
    : environment_(std::make_unique<Environment>()) {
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

std::string ChildRunner::run(const std::string& program,
                             const std::vector<std::string>& arguments) const {
  // An argument with a NUL byte cannot be passed as it stands.
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return {};
  }
  const std::optional<std::string> executable = findExecutable(program);
  if (!executable) return {};

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = -1;
  int spawnError;
  {
    const SpawnSetup setup(pipeFds[1]);
    spawnError = posix_spawn(&child, executable->c_str(), setup.actions(), setup.attributes(),
                             argv.data(), environment_->pointers.data());
  }
  ::close(pipeFds[1]);
  std::string output;
  if (spawnError == 0) {
    // Read everything first: a chatty child must never block on a full pipe.
    readToEnd(pipeFds[0], output);
    waitForExit(child);
  }
  ::close(pipeFds[0]);
  return output;
}

}  // namespace ombrilo
