/*
 * Runs the monitor as a child in its own process group and gathers the evidence that tests
 * compare: its console text, the fake ping's records and the CSV log. The constructor sets up
 * descriptors, environment and limits, then forks and executes the program. Nothing is read in the
 * background: the waiting methods call readMore(), which appends to output_ and errors_, so those
 * strings are as fresh as the last wait. Once the process is reaped pid_ becomes -1, so signals
 * belong before that, while group_ keeps the group's number. The free functions reduce output and
 * logs to a form without times that can be compared exactly.
 */
#include "integration/monitor_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace ombrilo::testing {
namespace fs = std::filesystem;

// mkdtemp replaces the X's in place, so `pattern` ends up as the real path.
Scratch::Scratch(const fs::path& base) {
  std::string pattern = (base / "ombrilo-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  fs::create_directory(work());
  fs::create_directory(bin());
  fs::copy_file(FAKE_PING_BINARY, bin() / "ping");
}

// A test may have taken the owner's rights from "work", and they are needed again to empty it.
// Errors are swallowed because a destructor must not throw.
Scratch::~Scratch() {
  std::error_code ignored;
  fs::permissions(work(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root, ignored);
}

fs::path Scratch::writeFile(const std::string& name, std::string_view bytes) const {
  const fs::path path = root / name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::string> Scratch::records() const {
  std::vector<std::string> lines;
  std::ifstream file(recordFile());
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Polls by reading the whole record file again every 10 ms. A file that does not exist yet counts
// as zero records.
bool Scratch::waitForRecords(std::size_t count, std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (records().size() < count) {
    if (std::chrono::steady_clock::now() >= until) return false;
    usleep(10000);
  }
  return true;
}

// Entering a directory takes search permission on each of its ancestors, so the whole resolved
// path is checked: /home/a/tmp is refused if /home/a has mode 0700, whatever the mode of tmp
// itself. An error from fs::status is caught by the next round of the loop or by the final return.
std::optional<fs::path> temporaryDirectoryForAnyUser() {
  const auto enterable = [](const fs::path& directory) {
    std::error_code error;
    fs::path prefix;
    for (const fs::path& part : fs::canonical(directory, error)) {
      prefix /= part;
      if (error ||
          (fs::status(prefix, error).permissions() & fs::perms::others_exec) == fs::perms::none) {
        return false;
      }
    }
    return !error;
  };
  for (const fs::path& candidate : {fs::temp_directory_path(), fs::path("/tmp")}) {
    if (enterable(candidate)) return candidate;
  }
  return std::nullopt;
}

// An empty string means success. Making the tree private matters because a new namespace otherwise
// keeps sharing mount events with the one it was copied from, and the test's mount could show up
// there. The process stays in the new namespace for later tests too.
std::string enterOwnMountNamespace() {
  if (unshare(CLONE_NEWNS) != 0) {
    return std::string("needs a mount namespace of its own (unshare: ") + std::strerror(errno) +
           ")";
  }
  // In a chroot "/" is no mount point, and its mounts cannot be made private.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return errno == EINVAL
               ? "needs / to be a mount point (a chroot is not enough)"
               : std::string("needs / made private (mount: ") + std::strerror(errno) + ")";
  }
  return {};
}

// The -1 that waitForExit() returns on timeout does not decode as a normal exit, so it gives false
// here.
bool exitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

MonitorSession::MonitorSession(const Scratch& scratch, SessionOptions options) {
  int out[2];
  int err[2];
  int in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  int terminal = -1;
  std::string terminalName;
  if (options.onTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
      throw std::runtime_error("posix_openpt failed");
    }
    terminalName = ptsname(terminal);
    if (options.terminalHeld) {
      // Ctrl+S, typed before it starts; the terminal takes a moment to act on it.
      (void)!write(terminal, "\x13", 1);
      usleep(100000);
    }
  }
  // This is the child's whole environment; nothing is inherited from the test process.
  std::vector<std::string> environment = {
      "PATH=" + (options.searchPath.empty() ? scratch.bin().string() : options.searchPath),
      "FAKE_PING_RECORD=" + scratch.recordFile().string()};
  environment.insert(environment.end(), options.environment.begin(), options.environment.end());
  if (!options.preload.empty()) {
    std::string preload = "LD_PRELOAD=";
    for (const std::string& library : options.preload) preload += library + " ";
    environment.push_back(preload);
    // A sanitizer's runtime would insist on coming first.
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  }
  // envp and argv hold pointers into these strings, so `environment` and `options` must not change
  // between here and execve.
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  if (options.user != 0) {
    // The build tree may sit where that user cannot go (a home of mode 0700).
    const fs::path copy = scratch.root / "program";
    fs::copy_file(options.program, copy, fs::copy_options::overwrite_existing);
    options.program = copy.string();
  }
  // Comes after the copy above, which replaces options.program and would leave an earlier pointer
  // stale.
  std::vector<char*> argv{options.program.data()};
  for (std::string& argument : options.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string workDirectory =
      (options.workingDirectory.empty() ? scratch.work() : options.workingDirectory).string();
  const int devNull = options.standardInput ? in[0] : open("/dev/null", O_RDONLY | O_CLOEXEC);

  // The exit codes 123 to 127 in the child tell which step of the setup failed.
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    if (options.onTerminal) {
      const int slave = open(terminalName.c_str(), O_RDWR | O_NOCTTY);
      if (slave < 0) _exit(124);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
    }
    // Opened before chdir, so a relative path counts from the test process's directory. Standard
    // error stays where it was.
    if (!options.outputFile.empty()) {
      const int file = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (file < 0) _exit(123);
      dup2(file, STDOUT_FILENO);
    }
    if (chdir(workDirectory.c_str()) != 0) _exit(126);
    // Leaves the child its three standard streams alone, whatever else the test process had open.
    close_range(3, ~0U, 0);
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The group goes first: once the user has changed, the process may no longer change its group.
    if (options.user != 0 && (setgid(options.user) != 0 || setuid(options.user) != 0)) _exit(125);
    // Ignored signals and the blocked mask survive execve, so the program starts with them already
    // in force.
    if (options.startWithSignalsIgnored) {
      for (const int ignored : {SIGINT, SIGQUIT, SIGHUP}) ::signal(ignored, SIG_IGN);
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR1);
      sigprocmask(SIG_BLOCK, &blocked, nullptr);
    }
    execve(argv[0], argv.data(), envp.data());
    // _exit, not exit: the forked copy must not run the test process's exit handlers or flush its
    // buffers a second time.
    _exit(127);
  }
  // Set on both sides of the fork, so that the group exists before anyone signals it, whichever
  // process runs first.
  setpgid(pid_, pid_);
  group_ = pid_;
  // While we held a write end ourselves, reading would never come to the end of the output.
  close(out[1]);
  close(err[1]);
  close(in[0]);
  // With standard input given, devNull is in[0], which is closed already.
  if (!options.standardInput) close(devNull);
  if (options.standardInput) {
    (void)!write(in[1], options.standardInput->data(), options.standardInput->size());
  }
  // Closing the write end gives the child end of input; keeping it leaves a reader waiting for
  // more.
  if (options.holdInputOpen) {
    inFd_ = in[1];
  } else {
    close(in[1]);
  }
  outFd_ = out[0];
  errFd_ = err[0];
  if (options.onTerminal) {
    // What it writes comes out of the terminal's master side instead.
    close(outFd_);
    close(errFd_);
    outFd_ = terminal;
    errFd_ = -1;
    // A second descriptor, so that typing still works after readMore() or closeOutput() has closed
    // outFd_.
    terminal_ = fcntl(terminal, F_DUPFD_CLOEXEC, 0);
  }
  lastOutputAt_ = std::chrono::steady_clock::now();
}

MonitorSession::~MonitorSession() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
  if (inFd_ >= 0) close(inFd_);
  if (terminal_ >= 0) close(terminal_);
}

// Waits for either stream until the deadline and reads each ready one once. True can mean that
// only errors_ grew. False means the deadline, a failed poll or the end of the output.
bool MonitorSession::readMore(std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now());
  if (left.count() <= 0 || outFd_ < 0) return false;
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (poll(fds, errFd_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  // POLLHUP counts as ready because a closed pipe may report it alone; ignored, it would make poll
  // return at once again and again. Errors are read first, as the end of the output returns early.
  if (errFd_ >= 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
    const ssize_t count = read(errFd_, buffer, sizeof buffer);
    if (count > 0) errors_.append(buffer, static_cast<std::size_t>(count));
    if (count == 0) {
      close(errFd_);
      errFd_ = -1;
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP)) {
    const ssize_t count = read(outFd_, buffer, sizeof buffer);
    // A pipe ends with 0, but a terminal's master side fails with EIO on Linux once the other side
    // is closed. Both count as the end.
    if (count <= 0) {
      close(outFd_);
      outFd_ = -1;
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(count));
    lastOutputAt_ = std::chrono::steady_clock::now();
  }
  return true;
}

// Matches do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty, as its length
// is what moves the search on.
int occurrences(std::string_view text, std::string_view needle) {
  int count = 0;
  for (std::size_t pos = text.find(needle); pos != std::string_view::npos;
       pos = text.find(needle, pos + needle.size())) {
    ++count;
  }
  return count;
}

// Counts over everything read since the start, not since the last call, so waiting for a further
// occurrence takes a higher `count`. Text that never comes can be used to collect output for a
// fixed time.
bool MonitorSession::waitFor(std::string_view needle, int count,
                             std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (occurrences(output_, needle) < count) {
    // False from readMore() is not yet a timeout: with less than 1 ms left, the remaining time
    // rounds down to 0.
    if (!readMore(until) && (outFd_ < 0 || std::chrono::steady_clock::now() >= until)) {
      return occurrences(output_, needle) >= count;
    }
  }
  return true;
}

bool MonitorSession::waitForStopSubscription(bool hangupToo,
                                             std::chrono::milliseconds timeout) const {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // Signal n is bit n-1 of the kernel's mask: SIGINT (2) gives 0x2, SIGTERM (15) 0x4000 and SIGHUP
  // (1) 0x1, so with `hangupToo` all of 0x4003 must be set in SigBlk.
  const std::uint64_t stopSignals =
      (1u << (SIGINT - 1)) | (1u << (SIGTERM - 1)) | (hangupToo ? 1u << (SIGHUP - 1) : 0u);
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigBlk:") &&
          (std::stoull(line.substr(7), nullptr, 16) & stopSignals) == stopSignals) {
        return true;
      }
    }
    usleep(1000);
  }
  return false;
}

// Harmless when repeated. What was printed before stays in the pipe, and a later waitFor() can
// still collect it.
void MonitorSession::kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);  // the running ping too
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool MonitorSession::waitForReport(std::chrono::milliseconds timeout) {
  const bool shown = waitFor("Done. 5s exiting...\n", 1, timeout);
  kill();
  return shown;
}

void MonitorSession::typeAtTerminal(std::string_view keys) const {
  if (terminal_ >= 0) (void)!write(terminal_, keys.data(), keys.size());
}

void MonitorSession::closeOutput() {
  if (outFd_ >= 0) close(outFd_);
  outFd_ = -1;
}

// Goes by group_, which outlives pid_. A process that vanishes during the scan is skipped.
std::string MonitorSession::othersInGroup() const {
  const pid_t writer = diskWriterOf(pid_);
  std::string others;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // The name in parentheses may itself hold spaces or a ')', so fields are taken after the last
    // one: "42 (a) b) S 7 40" gives state S, parent 7, group 40.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    pid_t group = 0;
    fields >> state >> parent >> group;
    const pid_t process = std::stoi(name);
    // Its disk writer lives as long as it does.
    if (group == group_ && process != pid_ && process != writer) {
      others += state == "Z" ? 'Z' : 'L';
    }
  }
  return others;
}

// The kernel lists children under the thread that created them, so every thread is searched. A
// monitor that is gone or a missing "children" file also gives -1.
pid_t diskWriterOf(pid_t monitor) {
  std::error_code error;
  const std::string process = "/proc/" + std::to_string(monitor);
  for (const auto& task : fs::directory_iterator(process + "/task", error)) {
    std::ifstream children(task.path() / "children");
    for (pid_t child; children >> child;) {
      std::string name;
      std::ifstream("/proc/" + std::to_string(child) + "/comm") >> name;
      if (name == "ombrilo-writer") return child;
    }
  }
  return -1;
}

// Reaches the monitor alone; signalGroup() also reaches a running ping, as Ctrl+C in a terminal
// does.
void MonitorSession::signal(int signalNumber) const { ::kill(pid_, signalNumber); }
void MonitorSession::signalGroup(int signalNumber) const { ::kill(-pid_, signalNumber); }

// Output is drained before the wait, since a child blocked on a full pipe would never exit. All
// steps share one deadline. On timeout it returns -1 and keeps pid_, so the destructor still ends
// the process.
int MonitorSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (outFd_ >= 0 && std::chrono::steady_clock::now() < until) readMore(until);
  while (errFd_ >= 0 && readMore(until)) {
  }
  int status = -1;
  while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    usleep(10000);
  }
  return -1;
}

namespace {

// Looks at the shape of the first eight characters, not at ranges: "99:99:99" passes.
bool isTimeOfDay(std::string_view text) {
  const auto digit = [&](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  return text.size() >= 8 && digit(0) && digit(1) && text[2] == ':' && digit(3) && digit(4) &&
         text[5] == ':' && digit(6) && digit(7);
}

}  // namespace

std::string withoutStamps(std::string_view output) {
  std::string result;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '[' && isTimeOfDay(output.substr(i + 1)) && i + 9 < output.size() &&
        output[i + 9] == ']') {
      result += "[T]";
      // Together with the loop's own step this skips the ten characters of "[12:34:56]".
      i += 9;
    } else {
      result += output[i];
    }
  }
  return result;
}

std::string withoutTimes(std::string_view csv) {
  std::string result;
  for (std::size_t start = 0; start < csv.size();) {
    // One past the newline, or the end of the text if the last line has none: in "ab\ncd" the
    // lines end at 3 and 5.
    const std::size_t end = std::min(csv.find('\n', start), csv.size() - 1) + 1;
    std::string_view line = csv.substr(start, end - start);
    if (isTimeOfDay(line)) {
      result += "T";
      line.remove_prefix(8);
    }
    result += line;
    start = end;
  }
  return result;
}

// Each line must match up to its newline, so a line cut short, two lines run together or a second
// header all fail. A header alone passes.
bool isWholeLog(std::string_view csv) {
  const std::string shape = withoutTimes(csv);
  constexpr std::string_view header = "Timestamp,Latency_ms\n";
  if (!std::string_view(shape).starts_with(header)) return false;
  std::string_view rest = std::string_view(shape).substr(header.size());
  while (!rest.empty()) {
    if (rest.starts_with("T,23.00\n")) {
      rest.remove_prefix(8);
    } else if (rest.starts_with("T,-1.00\n")) {
      rest.remove_prefix(8);
    } else {
      return false;
    }
  }
  return true;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Arguments are hex bytes separated by commas, with "-" for an empty one: "2d63,-,31" gives "-c",
// "" and "1".
std::vector<std::string> recordedArguments(const std::string& record) {
  std::vector<std::string> arguments;
  std::stringstream list(recordField(record, "args"));
  for (std::string hex; std::getline(list, hex, ',');) {
    std::string argument;
    for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) {
      argument += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    arguments.push_back(argument);
  }
  return arguments;
}

// The space put before both record and key lets the first field match and keeps "ns" from matching
// inside "start_ns". That extra space is the 1 taken off: in "a=1 bc=23" the key " bc=" is found
// at 4, and the value starts at 4 + 4 - 1 = 7. An absent field gives an empty string.
std::string recordField(const std::string& record, std::string_view field) {
  const std::string key = " " + std::string(field) + "=";
  const std::size_t start = (" " + record).find(key);
  if (start == std::string::npos) return {};
  const std::size_t valueStart = start + key.size() - 1;
  return record.substr(valueStart, record.find(' ', valueStart) - valueStart);
}

// Uses the local date at the moment of the call, so two calls on either side of midnight differ.
std::string todaysLogName() {
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%Y_%m_%d", std::localtime(&now));
  return "ping_127_0_0_1_" + std::string(today) + ".csv";
}

// Empty as well when two logs match or the directory is missing; readFile() then returns nothing.
fs::path onlyLogFile(const Scratch& scratch) {
  fs::path found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(scratch.work() / "log", ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("ping_") || !name.ends_with(".csv")) continue;  // a route file, say
    if (!found.empty()) return {};
    found = entry.path();
  }
  return found;
}

}  // namespace ombrilo::testing
