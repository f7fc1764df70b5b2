#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/analyse/real_timeline.h"
#include "report/analyse/timeline.h"
#include "report/read/log_data.h"
#include "report/read/spill_list.h"

namespace ombrilo::report {

/// A run of consecutive lost probes, from the first lost probe to one
/// interval after the last: local times as logged, and the same two on the
/// real timeline, which its duration and overlaps use.
struct Outage {
  std::int64_t start = 0;
  std::int64_t end = 0;  // as the clock showed it at the real end
  std::int64_t probesLost = 0;
  std::int64_t realStart = start;
  std::int64_t realEnd = end;
  bool startSecondPass = false;  // in an hour the clock went through twice, the second time
  bool endSecondPass = false;
  std::int64_t duration() const { return realEnd - realStart; }
};

/// A stretch without probes: the monitor was not running or the machine
/// slept, or the window reaches beyond the data.
struct Gap {
  std::int64_t start = 0;  // the last probe before it, or the window's start
  std::int64_t end = 0;    // the first probe after it, or the window's end
  std::int64_t realStart = start;
  std::int64_t realEnd = end;
  std::int64_t duration() const { return realEnd - realStart; }
};

struct LatencyFigures {
  double min = 0, average = 0, max = 0, p50 = 0, p95 = 0, p99 = 0;
  double jitter = 0;  // mean absolute difference between consecutive answered probes
};

/// `part` of `whole` in percent; 0 of nothing.
inline double percentOf(std::int64_t part, std::int64_t whole) {
  return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

/// `part` of `whole` in percent, with two decimals, or as many more as it takes
/// to keep a share that is not all or nothing from showing as 100 or 0.
std::string percentText(std::int64_t part, std::int64_t whole);

struct HourFigures {
  std::int64_t probes = 0;
  std::int64_t lost = 0;
  std::int64_t scatteredLost = 0;  // lost in runs too short to be outages
  std::optional<double> p50, p95, p99;
  double lossPercent() const { return percentOf(lost, probes); }
};

/// One hour of one day, for the day-by-hour heatmaps.
struct HourCell {
  std::int32_t probes = 0;
  std::int32_t lost = 0;
  float p95 = -1;  // negative without an answer
};

/// One local calendar day of a series.
struct DayFigures {
  std::int64_t day = 0;  // days since 1970-01-01
  std::int64_t probes = 0;
  std::int64_t lost = 0;
  std::int64_t scatteredLost = 0;
  std::int64_t monitoredMinutes = 0;  // minutes with at least one probe
  std::int64_t answeredMinutes = 0;   // of those, minutes with at least one answer
  std::int64_t outages = 0;           // outages that began that day
  std::int64_t outagesContinued = 0;  // outages that began before and went on into it
  std::int64_t outageSeconds = 0;     // of that day only
  std::optional<double> p95;
  std::array<HourCell, 24> hours{};
  double lossPercent() const { return percentOf(lost, probes); }
  double answeredPercent() const { return probes == 0 ? 0 : 100.0 - lossPercent(); }
  double minutesPercent() const { return percentOf(answeredMinutes, monitoredMinutes); }
};

struct TargetAnalysis {
  std::string target;  // as shown
  std::string name;    // of the series: the target, with its folder when it has several
  std::int64_t probes = 0;
  std::int64_t answered = 0;
  std::int64_t lost() const { return probes - answered; }
  double lossPercent() const { return percentOf(lost(), probes); }
  std::optional<LatencyFigures> latency;  // none without an answer
  SpillList<Outage> outages;              // runs of at least `minOutage` lost probes, in time order
  std::int64_t scatteredLost = 0;         // lost probes in shorter runs
  std::int64_t scatteredRuns = 0;
  SpillList<Gap> gaps;  // in time order
  std::array<HourFigures, 24> hours{};
  std::vector<DayFigures> days;              // the days with probes, in order
  bool wholeMilliseconds = true;             // every answer a whole number of ms
  bool percentilesApproximate = false;       // see LatencyCounts
  std::int64_t first = 0, last = 0;          // times of the first and last probe
  std::int64_t realFirst = 0, realLast = 0;  // the same on the real timeline
  std::int64_t realFrom = 0, realTo = 0;     // the window on the real timeline
  /// When the scattered lost probes were, on the real timeline, in order, so
  /// that incidents need the files read again only where a target lost some
  /// or was not measured throughout; incomplete beyond `maxLossTimes`.
  std::vector<std::int64_t> scatteredLossTimes;
  bool scatteredLossTimesComplete = true;
  static constexpr std::size_t maxLossTimes = std::size_t{1} << 16;
};

/// Consecutive lost probes that make an outage unless told otherwise: 9 s or more.
inline constexpr int defaultMinOutage = 3;

/// Gaps longer than this many seconds between probes are "no data".
inline constexpr std::int64_t gapThreshold = std::int64_t{2} * probeIntervalSeconds;

/// Whether a latency is a whole number of milliseconds, without a call to
/// floor for the usual ones.
inline bool isWholeMilliseconds(double latency) {
  if (latency > -1e15 && latency < 1e15) {
    return static_cast<double>(static_cast<std::int64_t>(latency)) == latency;
  }
  return latency == std::floor(latency);
}

/// Percentiles in bounded memory: exact for whole milliseconds below 4096
/// (all the monitor writes) and for up to 4096 other distinct values; beyond
/// those, the other values are counted in steps of 1/128 of an octave, and a
/// percentile that falls among them is at most `approximateError` low.
class LatencyCounts {
 public:
  void add(double latency) {
    if (latency >= 0 && latency < directLimit && isWholeMilliseconds(latency)) {
      ++total_;
      ++wholeCounts_[static_cast<std::size_t>(latency)];
    } else {
      addOther(latency);
    }
  }
  std::int64_t count() const { return total_; }
  /// The value at `fraction` (nearest rank: the smallest value with at least
  /// that fraction of all at or below it); 0 without values.
  double percentile(double fraction) const;
  /// Whether any value was counted in steps rather than exactly.
  bool approximate() const { return !steps_.empty(); }

 private:
  static constexpr std::int64_t directLimit = 4096;
  static constexpr std::size_t exactLimit = 4096;
  void addOther(double latency);
  void countInSteps(double latency, std::int64_t count);

  std::vector<std::int64_t> wholeCounts_ = std::vector<std::int64_t>(directLimit);
  std::map<double, std::int64_t> exactCounts_;  // other values, while they are few
  std::vector<std::int64_t> steps_;             // then all of them, by step
  std::int64_t total_ = 0;
};

/// How far below the true value a percentile counted in steps can be.
inline constexpr double approximateError = 1.0 / 128;

/// Everything the page shows of one series, from its probes one at a time in
/// time order, without keeping them.
class SeriesAccumulator {
 public:
  /// `columns` pixel columns over [chartFrom, chartTo); 0 for none. With
  /// `windowEdges`, the stretches from the window's start `from` to the first
  /// probe and from the last probe to its end `to` count as gaps like any other.
  /// `zone` turns the window's edges and midnights into real time.
  SeriesAccumulator(std::int64_t from, std::int64_t to, int columns, bool windowEdges,
                    int minOutage = defaultMinOutage, std::int64_t chartFrom = 0,
                    std::int64_t chartTo = 0, ZoneRule zone = {.fixedOffset = 0});

  void add(const Probe& probe);
  TargetAnalysis finish(std::string target);
  /// The pixel columns, once `finish` has run.
  std::vector<TimelineColumn> takeTimeline() { return timeline_.finish(); }

 private:
  void closeRun();
  void addOutageTime(const Outage& outage);
  void countScatteredLoss();
  DayFigures* dayFigures(std::int64_t time);
  void closeDay();
  void closeCell();
  void countMinute(DayFigures& day, std::int64_t time, bool answered);

  std::int64_t from_, to_;
  bool windowEdges_;
  int minOutage_;
  LatencyCounts dayLatencies_;
  LatencyCounts cellLatencies_;  // of the day's hour being filled
  std::size_t cellHour_ = 0;
  std::int64_t currentDay_ = 0;           // of the day being filled
  DayFigures* currentFigures_ = nullptr;  // its figures, while no other day is added
  std::int64_t minute_ = INT64_MIN;
  bool minuteAnswered_ = false;
  TargetAnalysis result_;
  LatencyCounts latencies_;
  std::array<LatencyCounts, 24> hourLatencies_;
  double sum_ = 0, jitterSum_ = 0;
  std::optional<double> previousAnswer_;
  std::optional<Probe> previous_;
  std::optional<Outage> outage_;
  Probe firstLost_{}, lastLost_{};  // of the open run
  // The days the open run covered before the one of `lastLost_`, each with
  // the real time its part of the run ended (at the next midnight).
  std::vector<std::pair<std::int64_t, std::int64_t>> runDays_;
  std::vector<Probe> runLost_;  // the open run's lost probes, while few
  static constexpr std::size_t maxRunLost = 64;
  TimelineBuilder timeline_;
  ZoneRule zone_;
};

/// The positions of the `count` longest items of `items` that last at least
/// `minimum` (of equal ones, the earlier), in order; `duration` tells how
/// long an item lasts. Memory depends on `count` alone.
template <class Items, class Duration>
std::vector<std::size_t> longestIndices(const Items& items, std::size_t count, Duration duration,
                                        std::int64_t minimum = 0) {
  std::vector<std::pair<std::int64_t, std::size_t>> longest;  // negated duration, position
  const auto keepLongest = [&] {
    std::sort(longest.begin(), longest.end());
    if (longest.size() > count) longest.resize(count);
  };
  std::size_t position = 0;
  for (const auto& item : items) {
    const std::int64_t length = duration(item);
    if (length >= minimum) longest.emplace_back(-length, position);
    if (longest.size() > 4 * count + 64) keepLongest();
    ++position;
  }
  keepLongest();
  std::vector<std::size_t> positions;
  positions.reserve(longest.size());
  for (const auto& entry : longest) positions.push_back(entry.second);
  std::sort(positions.begin(), positions.end());
  return positions;
}

/// Everything the page and the JSON show for one target; `probes` in time
/// order, at UTC unless placed on a timeline already.
TargetAnalysis analyse(std::string target, const std::vector<Probe>& probes,
                       int minOutage = defaultMinOutage);

}  // namespace ombrilo::report
