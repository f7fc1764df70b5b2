#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/log_format.h"

namespace ombrilo::report {

/// "YYYY-MM-DD" of a day number.
std::string isoDate(std::int64_t day);
/// A day from "YYYY-MM-DD", or nothing if it is no valid date.
std::optional<std::int64_t> parseIsoDate(std::string_view text);

/// One probe: local time in seconds since 1970-01-01 00:00 (no time zone
/// applied: the CSV holds the monitoring machine's local time).
struct Probe {
  std::int64_t time;
  double latency;  // negative for a lost probe
  /// Seconds on a real, steady timeline (UTC, shifted past clock steps), for
  /// durations, gaps and overlaps; unknown: taken to be `time`.
  std::int64_t elapsed = unknownElapsed;
  /// The offset from UTC, in seconds east, that placed it there, and whether
  /// that made it the second pass through an hour the clock went through twice.
  std::int32_t utcOffset = 0;
  bool secondPass = false;
  bool lost() const { return latency < 0; }
  std::int64_t real() const { return elapsed == unknownElapsed ? time : elapsed; }
  /// How far its timeline runs ahead of UTC: the clock steps before it.
  std::int64_t skew() const { return real() - (time - utcOffset); }
  static constexpr std::int64_t unknownElapsed = INT64_MIN;
};

/// The four numbers of an IPv4 address written in decimal with `separator`
/// between them, or nothing. No leading zeros: ping reads "010" as octal.
std::optional<std::array<int, 4>> parseIpv4(std::string_view text, char separator);

/// The target to show: an IPv4 address back with its dots when the name
/// can only have been one, else the name as it stands.
std::string displayTarget(std::string_view nameTarget);

/// A file's lines through a fixed buffer, so that memory never depends on the
/// file: a line longer than any probe's line arrives cut short, marked as not
/// whole, and the rest of it is skipped.
class LineReader {
 public:
  explicit LineReader(std::FILE* file);
  /// The next line without its line feed; false at the end of the file.
  /// `whole` is false for a last line without a line feed and for a line cut short.
  bool next(std::string_view& line, bool& whole);
  /// Whether reading stopped on an error rather than at the end of the file.
  bool failed() const { return failed_; }

 private:
  bool fill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

/// Turns one day's file, line by line, into probes. The header on the first
/// line is no probe and no fault; any other line that does not parse is
/// counted. A line stamped just after midnight at the end of the file
/// belongs to the next day: its date was read before midnight, its time after.
class DayFileParser {
 public:
  explicit DayFileParser(std::int64_t day) : dayStart_(day * 86400) {}
  std::optional<Probe> line(std::string_view text, bool whole);
  std::size_t unparsed() const { return unparsed_; }

 private:
  std::int64_t dayStart_;
  bool firstLine_ = true;
  bool rolledOver_ = false;
  int previousSecond_ = -1;
  std::size_t unparsed_ = 0;
};

/// The probes of one day's file held in `content`, appended to `probes`;
/// returns how many lines did not parse.
std::size_t parseLogFile(std::string_view content, std::int64_t day, std::vector<Probe>& probes);

}  // namespace ombrilo::report
