#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/stop_requests.h"
#include "records/csv_logger.h"
#include "run/console_output.h"
#include "run/disk_writer.h"

namespace ombrilo {

/// Result lines that may wait for a console that stopped reading: ten
/// minutes of probes.
inline constexpr std::size_t consoleBacklog = 200;
/// The report stays on screen this long before the program ends.
inline constexpr std::chrono::seconds finalPause{5};

/// The console and the disk as the probing thread serves them. The one rule:
/// the probing thread never calls anything that can block on the console, a
/// file or the disk. It hands lines over and serves both outputs while it
/// waits for the next tick: it writes what the console takes now, and takes
/// the disk writer's answers.
class MonitorOutputs {
 public:
  using Clock = std::chrono::steady_clock;

  MonitorOutputs(ConsoleOutput& console, DiskWriter& disk, std::string targetHost);

  /// A text that is never dropped: the banner, the header, the report.
  void show(std::string text);
  /// A probe's log line for the disk, and its result line for the console.
  /// The result line is shown once the disk writer has answered for the
  /// probe, after any error line it gave, or half a second after the probe,
  /// whichever is first; at once while the disk has not answered for an
  /// older probe in that time.
  void record(const StampedProbe& probe, std::string resultLine);

  /// Serves both outputs until `deadline` or a stop request; true for a stop
  /// request.
  bool serveUntil(Clock::time_point deadline);
  /// The stop: gives the last log lines and route block a moment, shows
  /// `report`, and serves the outputs through the final `pause`. If the disk
  /// has still not answered shortly before it ends, says how many probes the
  /// log is missing. True if both outputs took everything.
  bool finish(std::string report, Clock::duration pause = finalPause);

 private:
  struct Waiting {
    std::uint64_t sequence;
    std::string resultLine;
    Clock::time_point showBy;
  };
  struct Unwritten {
    std::uint64_t sequence;
    std::string date;  // "YYYY_MM_DD"
    Clock::time_point sentAt;
  };

  void takeReplies();
  void showResults(Clock::time_point now);
  Woken serveOnce(Clock::time_point deadline);

  ConsoleOutput& console_;
  DiskWriter& disk_;
  std::string targetHost_;
  std::deque<Waiting> results_;   // result lines waiting for their probe's answer
  std::deque<Unwritten> probes_;  // probes the disk writer has not answered for
  std::uint64_t lastAnswer_ = 0;  // the last request answered for, of any kind
};

}  // namespace ombrilo
