#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "records/csv_logger.h"
#include "records/log_format.h"
#include "records/stats.h"
#include "run/output_queue.h"

namespace ombrilo {

/// Result lines that may wait for a console that stopped reading: ten
/// minutes of probes.
inline constexpr std::size_t consoleBacklog = 200;
/// Log lines that may wait for a disk that stopped answering: a day of probes.
inline constexpr std::size_t logBacklog = 24 * 60 * 60 / probeIntervalSeconds;
/// The report stays on screen this long before the program ends.
inline constexpr std::chrono::seconds finalPause{5};

/// The console and the day's log, each behind a queue with a thread of its
/// own, so that probing never waits for either. Create it once stop requests
/// are subscribed, so that its threads never take them.
class MonitorOutputs {
 public:
  using Clock = std::chrono::steady_clock;

  /// `awaitDisk`, called before each log line is written, stands in tests
  /// for a disk that is slow to answer.
  MonitorOutputs(std::function<void(std::string_view)> writeConsole, std::string targetHost,
                 csvLogger::Clock localClock = localNow, std::function<void()> awaitDisk = nullptr);
  /// Waits for both outputs: only for outputs that answer.
  ~MonitorOutputs();
  MonitorOutputs(const MonitorOutputs&) = delete;
  MonitorOutputs& operator=(const MonitorOutputs&) = delete;

  /// An error line: when too many wait, the oldest lines give way.
  void print(std::string_view line);
  /// A text that is never dropped and waits for nothing but the console (the
  /// report, the last word on the log).
  void printAlways(std::string text);
  /// A probe's log line, and its result line for the console. The result
  /// line is shown once the log lines before it are written, or half a
  /// second after it came, whichever is first: when the disk answers, the
  /// console never shows a probe that the log does not hold. When the log had
  /// nothing else to write, its thread passes the line on, so that one
  /// thread wakes the next; if that write hangs, the next line handed over
  /// brings this one along.
  void record(const StampedProbe& probe, std::string_view resultLine);

  /// Waits until the log is written, but not past `deadline`, and then
  /// closes its file; true if it was written.
  bool closeLog(Clock::time_point deadline);
  /// Gives the log until shortly before `pauseEnds` to be closed; if the disk
  /// has still not answered, says how many probes are left unwritten. Then
  /// waits for the console until `pauseEnds`. True if both outputs took
  /// everything.
  bool finish(Clock::time_point pauseEnds);

 private:
  struct ConsoleText {
    std::string text;
    bool mayDrop;
    std::size_t logLinesBefore;
    Clock::time_point showBy;
  };

  std::function<void(std::string_view)> writeConsole_;
  OutputQueue<ConsoleText> console_;
  csvLogger logger_;  // used by the log's thread alone until it is written
  OutputQueue<StampedProbe> log_;
  bool logClosed_ = false;
};

/// Queues the report and holds the program for the final pause, while the
/// outputs finish; true if they did.
bool printReport(std::string_view target, const stats& s, MonitorOutputs& outputs);

}  // namespace ombrilo
