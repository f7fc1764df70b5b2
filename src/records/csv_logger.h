#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/local_time.h"
#include "platform/append_file.h"

namespace ombrilo {

/// Appends one line per probe to the day's CSV file of one target in "log",
/// moving to a new file on the first probe after the local date changes.
struct csvLogger {
  using Clock = std::function<LocalTime()>;
  using Printer = std::function<void(std::string_view)>;

  explicit csvLogger(std::string targetHost, Clock clock = localNow, Printer print = nullptr);

  std::string target;
  std::string currentDate;  // date of the file last opened successfully
  std::optional<AppendFile> activeFile;

  /// Writes the probe's line; `latency` counts only when `isSuccess`. A file
  /// that cannot be opened is reported on the console and tried again next time.
  void Log(double latency, bool isSuccess);
  void close() { activeFile.reset(); }

 private:
  bool openDay(const std::string& today);

  Clock clock_;
  Printer print_;
  std::string activePath_;       // where `activeFile` was opened
  bool lineUnfinished_ = false;  // its last line lacks a line feed
};

}  // namespace ombrilo
