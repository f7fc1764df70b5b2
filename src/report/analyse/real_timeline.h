#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "records/log_format.h"
#include "report/read/log_data.h"

namespace ombrilo::report {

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
/// written by more than one monitor at a time (more probes within 30 s of
/// real time than one monitor can make), a stamp that goes back is one
/// monitor's lines after another's: it stays where it is, and no step is noted.
class RealTimeline {
 public:
  explicit RealTimeline(ZoneRule rule) : rule_(rule) {}
  /// Sets the probe's `elapsed` and `utcOffset`.
  void place(Probe& probe);
  /// Called before the first probe of each file.
  void startFile() {
    recentCount_ = 0;
    fileIsShared_ = false;
  }
  /// Whether the file being placed, so far, was written by more than one monitor.
  bool fileIsShared() const { return fileIsShared_; }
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
  // One monitor starts a probe on each point of its 3 s grid, and once more
  // after a stall at most, and stamps it within the interval: no more than 13
  // of its probes fall within 30 s. 17 do only where another monitor writes
  // too.
  static constexpr std::int64_t crowdSeconds = 30;
  std::array<std::int64_t, 16> recent_{};  // the real times of the file's last probes
  std::size_t recentCount_ = 0;
  bool fileIsShared_ = false;
};

/// The day (since 1970-01-01) of local seconds, and their hour of that day.
inline std::int64_t dayOf(std::int64_t seconds) {
  return (seconds >= 0 ? seconds : seconds - 86399) / 86400;
}
inline std::size_t hourOf(std::int64_t seconds) {
  return static_cast<std::size_t>((seconds - dayOf(seconds) * 86400) / 3600);
}

}  // namespace ombrilo::report
