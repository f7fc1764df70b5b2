#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::report {

inline constexpr int probeIntervalSeconds = 3;

/// Days since 1970-01-01 of a calendar date.
std::int64_t dayNumber(int year, int month, int day);
/// "YYYY-MM-DD" of a day number.
std::string isoDate(std::int64_t day);
/// A day from "YYYY-MM-DD", or nothing if it is no valid date.
std::optional<std::int64_t> parseIsoDate(std::string_view text);

/// One probe: local time in seconds since 1970-01-01 00:00 (no time zone
/// applied: the CSV holds the monitoring machine's local time).
struct Probe {
  std::int64_t time;
  float latency;  // negative for a lost probe
  bool lost() const { return latency < 0; }
};

/// What a log file's name says.
struct LogFileName {
  std::string target;  // as in the name: dots of the target turned into "_"
  std::int64_t day;
};

/// "ping_<target>_<YYYY_MM_DD>.csv", or nothing for another name.
std::optional<LogFileName> parseLogFileName(std::string_view fileName);

/// The target to show: an IPv4 address back with its dots when the name
/// can only have been one, else the name as it stands.
std::string displayTarget(std::string_view nameTarget);

/// One CSV line without its line feed: seconds into the day and the latency
/// (-1 for a failure), or nothing if it does not parse.
struct CsvEntry {
  int secondOfDay;
  float latency;
};
std::optional<CsvEntry> parseCsvLine(std::string_view line);

/// The probes of one day's file, appended to `probes`; returns how many
/// lines did not parse (the header on the first line does not count). A
/// line stamped just after midnight at the end of the file belongs to the
/// next day: its date was read before midnight, its time after.
std::size_t parseLogFile(std::string_view content, std::int64_t day, std::vector<Probe>& probes);

}  // namespace ombrilo::report
