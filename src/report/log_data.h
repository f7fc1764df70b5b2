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

/// How local times as logged map to real time: the daylight-saving rules of
/// the machine that makes the report (its time zone, TZ on POSIX), or a fixed
/// offset from UTC without daylight saving.
struct ZoneRule {
  std::optional<std::int64_t> fixedOffset;  // seconds east of UTC
};

/// The offset from UTC, in seconds east, of this machine's local time at
/// `utc` (implemented per platform).
std::int64_t localOffsetAt(std::int64_t utc);

/// The offset from UTC under `rule` at `utc`.
std::int64_t offsetAt(const ZoneRule& rule, std::int64_t utc);
/// The offsets under `rule` that make `local` a time that happened: one, or
/// two (earlier pass first) where the hour repeats. A local time the clock
/// skipped gets the offset before the change.
int offsetsOf(const ZoneRule& rule, std::int64_t local, std::int64_t out[2]);
/// A local time under `rule` as UTC: its first pass where the hour repeats.
std::int64_t utcOf(const ZoneRule& rule, std::int64_t local);

/// A local time on the timeline of a series, placed as `anchor` (a probe of
/// the same stretch between clock steps) was: for window edges and midnights.
inline std::int64_t realOfLocal(const ZoneRule& rule, std::int64_t local, const Probe& anchor) {
  return utcOf(rule, local) + anchor.skew();
}

/// A time on the timeline of a series as it was shown on the local clock,
/// with the skew of `anchor`: always a time that happened that day.
struct ShownTime {
  std::int64_t local = 0;
  bool secondPass = false;  // in an hour the clock went through twice
};
ShownTime shownTime(const ZoneRule& rule, std::int64_t real, const Probe& anchor);

/// A clock step seen in a log: a probe stamped earlier than the one before.
struct ClockStep {
  std::int64_t at;       // local time of the last probe before the step
  std::int64_t seconds;  // how far the clock was set back
};

/// Gives each probe of one series, in the order the monitor wrote them, its
/// place on the real timeline. The monitor appends in time order, so a stamp
/// earlier than the one before is a clock step (unless the zone's rules
/// repeat that hour, as when daylight saving ends): the probe is taken to have
/// come one interval after the one before, and the step is noted. In a file
/// written by more than one monitor at a time (probes under a second apart
/// for a quarter of its lines or more), a stamp that goes back is one
/// monitor's lines after another's: it stays where it is, and no step is noted.
class RealTimeline {
 public:
  explicit RealTimeline(ZoneRule rule) : rule_(rule) {}
  /// Sets the probe's `elapsed` and `utcOffset`.
  void place(Probe& probe);
  /// Called before the first probe of each file.
  void startFile() { fileProbes_ = fileClosePairs_ = 0; }
  /// Whether the file being placed looks written by more than one monitor.
  bool fileIsShared() const { return fileClosePairs_ >= 3 && fileClosePairs_ * 4 >= fileProbes_; }
  /// Where the timeline stands, to go on from there on a later reading.
  struct State {
    std::int64_t skew = 0;
    std::optional<std::int64_t> previousReal, previousLocal;
  };
  State state() const { return {skew_, previousReal_, previousLocal_}; }
  void resume(const State& state);
  /// The first `maxSteps` steps, and how many there were in all.
  const std::vector<ClockStep>& steps() const { return steps_; }
  std::size_t stepCount() const { return stepCount_; }
  static constexpr std::size_t maxSteps = 100;

 private:
  // The zone's offsets that `local` stands for: one, or two when the hour repeats.
  int candidates(std::int64_t local, std::int64_t out[2]);

  ZoneRule rule_;
  std::int64_t cachedHour_ = INT64_MIN;
  std::int64_t cachedOffsets_[2] = {0, 0};
  int cachedCount_ = 0;
  bool hourIsUniform_ = false;
  std::int64_t skew_ = 0;  // added after clock steps
  std::optional<std::int64_t> previousReal_, previousLocal_;
  std::vector<ClockStep> steps_;
  std::size_t stepCount_ = 0;
  std::size_t fileProbes_ = 0, fileClosePairs_ = 0;
};

/// The day (since 1970-01-01) of local seconds, and their hour of that day.
inline std::int64_t dayOf(std::int64_t seconds) {
  return (seconds >= 0 ? seconds : seconds - 86399) / 86400;
}
inline std::size_t hourOf(std::int64_t seconds) {
  return static_cast<std::size_t>((seconds - dayOf(seconds) * 86400) / 3600);
}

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
