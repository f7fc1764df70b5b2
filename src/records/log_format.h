#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrilo {

// The daily CSV log, written by the monitor and read by the report: both
// directions of each part side by side, so that a change is made once.

/// One probe every this many seconds.
inline constexpr int probeIntervalSeconds = 3;

inline constexpr std::string_view csvHeader = "Timestamp,Latency_ms\n";
inline constexpr std::string_view logDirectory = "log";

/// The host part of a raw target, which names the log files: "http://" and
/// then "https://" removed (lower case only), and everything from the first
/// "/" cut off.
std::string_view normaliseTarget(std::string_view rawTarget);

/// "ping_<target with every '.' as '_'>_<YYYY_MM_DD>.csv". For Windows, each
/// character that a Windows file name cannot hold (':', '*', '?', '"', '<',
/// '>', '|' and the control characters) becomes '_' as well: NTFS would take
/// a ':' for the start of an alternate data stream.
std::string logFileName(std::string_view target, std::string_view date, bool forWindows);

/// What a log file's name says.
struct LogFileName {
  std::string target;  // as in the name: dots (and on Windows more) turned into "_"
  std::int64_t day;    // days since 1970-01-01
  bool operator==(const LogFileName&) const = default;
};

/// The name's parts, or nothing for a name that is no log file's (another
/// pattern, or a date that does not exist, such as 30 February).
std::optional<LogFileName> parseLogFileName(std::string_view fileName);

/// The day of a date written "YYYY<separator>MM<separator>DD", or nothing
/// for any other text or a date that does not exist.
std::optional<std::int64_t> parseDate(std::string_view text, char separator);

/// Whether a line without its line feed is the header (a carriage return
/// before the line feed allowed, as in `parseCsvLine`).
bool isCsvHeader(std::string_view line);

/// "<HH:MM:SS>,<latency with two decimals>\n"; a failure is written as -1.00.
std::string csvLine(std::string_view timeOfDay, double latency, bool isSuccess);

/// One line as read back: seconds into the day, and the latency, -1 for a failure.
struct CsvEntry {
  int secondOfDay;
  double latency;
  bool operator==(const CsvEntry&) const = default;
};

/// A line without its line feed (a carriage return before it, as Excel or
/// Notepad leave it, is allowed); nothing if it is no probe's line.
std::optional<CsvEntry> parseCsvLine(std::string_view line);

/// The longest line `csvLine` can write (a latency read from ping has at most
/// 309 digits, the most a double holds), line feed and a carriage return
/// included: anything longer is no probe's line.
inline constexpr std::size_t longestCsvLine = 8 + 1 + 309 + 3 + 2;

/// Days since 1970-01-01 of a calendar date.
std::int64_t dayNumber(int year, int month, int day);

}  // namespace ombrilo
