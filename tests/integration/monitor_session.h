#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::testing {

using namespace std::chrono_literals;

/// A scratch directory under the system's temporary directory: "work" is the
/// monitor's working directory, "bin" holds a copy of the fake ping (a copy,
/// so that another user can run it wherever the build tree lives), and
/// "record" collects what the fake ping saw.
class Scratch {
 public:
  /// A fresh directory under `base`, with the fake ping in its "bin".
  explicit Scratch(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::filesystem::path root;
  std::filesystem::path work() const { return root / "work"; }
  std::filesystem::path bin() const { return root / "bin"; }
  std::filesystem::path recordFile() const { return root / "record"; }

  /// Writes `bytes` to a file under the root and returns its path.
  std::filesystem::path writeFile(const std::string& name, std::string_view bytes) const;
  /// One entry per run of the fake ping.
  std::vector<std::string> records() const;
  /// Waits until the fake ping has started `count` times; false on timeout.
  bool waitForRecords(std::size_t count, std::chrono::milliseconds timeout = 15s) const;
};

/// A temporary directory that every user can enter: the usual one, or /tmp
/// when TMPDIR is private (as pam_tmpdir makes it); nothing if neither is.
std::optional<std::filesystem::path> temporaryDirectoryForAnyUser();

struct SessionOptions {
  std::vector<std::string> arguments;        // after the program name
  std::optional<std::string> standardInput;  // nothing: /dev/null
  bool holdInputOpen = false;                // the input pipe stays open after it
  bool startWithSignalsIgnored = false;      // SIGINT, SIGQUIT, SIGHUP ignored, SIGUSR1 blocked
  std::string searchPath;                    // PATH; empty means the scratch "bin"
  std::vector<std::string> environment;      // more "NAME=value" entries
  std::string program = OMBRILO_BINARY;
  long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes, if not negative
  uid_t user = 0;                    // run as this user (and its group), from a copy of the program
  bool onTerminal = false;           // output to a pseudo-terminal instead of pipes
  bool terminalHeld = false;         // that terminal held from the start, as Ctrl+S holds it
  std::vector<std::string> preload;  // LD_PRELOAD entries
  std::filesystem::path workingDirectory;  // empty: the scratch "work"
  std::filesystem::path outputFile;  // standard output appended to it, as `nohup` does, not a pipe
};

/// The monitor running in its own process group, its output in a pipe.
class MonitorSession {
 public:
  MonitorSession(const Scratch& scratch, SessionOptions options);
  ~MonitorSession();

  /// Reads output until it holds `count` occurrences of `needle`; false on timeout.
  bool waitFor(std::string_view needle, int count = 1, std::chrono::milliseconds timeout = 15s);
  /// Waits until the monitor takes stop requests itself (they are blocked for
  /// its signalfd); SIGHUP only with `hangupToo`.
  bool waitForStopSubscription(bool hangupToo = true, std::chrono::milliseconds timeout = 5s) const;
  void signal(int signalNumber) const;
  void signalGroup(int signalNumber) const;
  /// Reads to the end and reaps the process; returns its wait status.
  int waitForExit(std::chrono::milliseconds timeout = 30s);
  /// Waits for the report's last line, then ends the process without waiting
  /// out its 5-second pause; false if the report did not come.
  bool waitForReport(std::chrono::milliseconds timeout = 15s);
  /// Closes our end of its standard output, as `| head` does once it has enough.
  void closeOutput();
  /// Types `keys` at its terminal (`onTerminal` only): "\x13" holds its
  /// output, as Ctrl+S does, and "\x11" lets it go on.
  void typeAtTerminal(std::string_view keys) const;
  /// One letter for each process in its process group other than itself and
  /// its disk writer: 'Z' for a zombie, 'L' for a live one (a ping it left
  /// running, a grandchild), whether it happens to be sleeping or running at
  /// that moment.
  std::string othersInGroup() const;

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }
  pid_t pid() const { return pid_; }
  /// Ends the process at once, as a crash or a power cut would.
  void kill();
  /// When the output was last seen to grow.
  std::chrono::steady_clock::time_point lastOutputAt() const { return lastOutputAt_; }

 private:
  bool readMore(std::chrono::steady_clock::time_point until);

  pid_t pid_ = -1;
  pid_t group_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int inFd_ = -1;
  int terminal_ = -1;  // the pseudo-terminal's master side, for typing
  std::string output_;
  std::string errors_;
  std::chrono::steady_clock::time_point lastOutputAt_;
};

/// The disk writer process of the monitor `monitor` (named "ombrilo-writer"),
/// or -1 if it has none.
pid_t diskWriterOf(pid_t monitor);

/// Gives this process a mount namespace of its own, so that what a test
/// mounts is seen by it and its children alone and goes when it ends; where
/// that cannot be done, what a test needs for it, for its skip message.
std::string enterOwnMountNamespace();

/// How often `needle` occurs in `text`.
int occurrences(std::string_view text, std::string_view needle);

/// Whether a wait status says the process exited with status 0.
bool exitedWithZero(int status);

/// Output with every "[HH:MM:SS]" stamp replaced by "[T]".
std::string withoutStamps(std::string_view output);
/// A CSV log with the "HH:MM:SS" that starts each line replaced by "T".
std::string withoutTimes(std::string_view csv);
/// Whether `csv` is one header and whole probe lines of 23 ms or lost ones only.
bool isWholeLog(std::string_view csv);

/// The contents of a file, or nothing if it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

/// The arguments a fake ping record holds, decoded.
std::vector<std::string> recordedArguments(const std::string& record);
/// The value of `field=` in a fake ping record.
std::string recordField(const std::string& record, std::string_view field);

/// "ping_127_0_0_1_<today as YYYY_MM_DD>.csv", the log name of a session here today.
std::string todaysLogName();

/// The only CSV file in `work/log`, or an empty path.
std::filesystem::path onlyLogFile(const Scratch& scratch);

}  // namespace ombrilo::testing
