#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/local_time.h"
#include "platform/append_file.h"

namespace ombrilo {

/// One probe's log line before it is written: the date from one reading of
/// the clock and the time of day from the next, so that a probe taken on the
/// stroke of midnight can be stamped 00:00:00 in the old day's file.
struct StampedProbe {
  LocalTime stamp;
  double latency = 0;  // counts only when `isSuccess`
  bool isSuccess = false;
};

StampedProbe stampProbe(const std::function<LocalTime()>& clock, double latency, bool isSuccess);

/// Where the day's file of `target` for `date` ("YYYY_MM_DD") is.
std::string logPathOf(std::string_view target, std::string_view date);

/// Appends one line per probe to the day's CSV file of one target in "log",
/// moving to a new file on the first probe after the local date changes.
struct csvLogger {
  using Clock = std::function<LocalTime()>;
  using Printer = std::function<void(std::string_view)>;

  explicit csvLogger(std::string targetHost, Clock clock = localNow, Printer print = nullptr);

  std::string target;
  std::string currentDate;  // date of the file last opened successfully
  std::optional<AppendFile> activeFile;

  /// Writes the probe's line, stamped now; `latency` counts only when `isSuccess`.
  void Log(double latency, bool isSuccess);
  /// Writes a line stamped earlier. A file that cannot be opened is reported
  /// on the console and tried again next time.
  void write(const StampedProbe& probe);
  void close() { activeFile.reset(); }

  /// Where the day's file of `date` ("YYYY_MM_DD") is.
  std::string pathOf(std::string_view date) const;

 private:
  bool openDay(const std::string& day);

  Clock clock_;
  Printer print_;
  std::string activePath_;  // where `activeFile` was opened
};

}  // namespace ombrilo
