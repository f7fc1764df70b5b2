/*
 * Turns the probes of one target into its figures: loss, outages, gaps, latency percentiles, hours
 * of the day and pixel columns. SeriesAccumulator takes probes one at a time, in time order,
 * through add(), keeping running sums and latency counts for the whole series and for each hour.
 * finish() closes what is still open, computes averages and percentiles and moves the result out,
 * so it ends the accumulator's use. analyse() does both steps for a vector of probes when no
 * columns are wanted.
 */
#include "report/analysis.h"

#include <algorithm>
#include <cmath>

namespace ombrilo::report {

// Counts values instead of storing them: whole milliseconds below directLimit in an array, the
// rest in a map keyed by rounded hundredths, so 12.346 is counted under 1235.
void LatencyCounts::add(double latency) {
  ++total_;
  const auto whole = static_cast<std::int64_t>(latency);
  if (whole >= 0 && whole < directLimit && static_cast<double>(whole) == latency) {
    ++wholeCounts_[static_cast<std::size_t>(whole)];
  } else {
    ++counts_[std::llround(latency * 100)];
  }
}

double LatencyCounts::percentile(double fraction) const {
  if (total_ == 0) return 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> sorted(counts_.begin(), counts_.end());
  for (std::int64_t ms = 0; ms < directLimit; ++ms) {
    if (wholeCounts_[static_cast<std::size_t>(ms)] > 0)
      sorted.emplace_back(ms * 100, wholeCounts_[static_cast<std::size_t>(ms)]);
  }
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank: with 10 values, 0.95 gives ceil(9.5) = 10, the largest. The clamp makes fraction
  // 0 mean the first value.
  const auto rank = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(std::ceil(fraction * static_cast<double>(total_))), 1, total_);
  std::int64_t seen = 0;
  for (const auto& [hundredths, count] : sorted) {
    seen += count;
    if (seen >= rank) return static_cast<double>(hundredths) / 100;
  }
  return static_cast<double>(sorted.back().first) / 100;
}

SeriesAccumulator::SeriesAccumulator(std::int64_t from, std::int64_t to, int columns,
                                     bool windowEdges)
    : from_(from),
      to_(to),
      windowEdges_(windowEdges),
      columns_(static_cast<std::size_t>(std::max(columns, 0))) {}

// With an even number of answers the upper middle one is taken: the third smallest of four.
void SeriesAccumulator::closeColumn() {
  if (columnValues_.empty()) return;
  const auto middle = columnValues_.begin() + static_cast<std::ptrdiff_t>(columnValues_.size() / 2);
  std::nth_element(columnValues_.begin(), middle, columnValues_.end());
  columns_[openColumn_].median = static_cast<float>(*middle);
  columnValues_.clear();
}

void SeriesAccumulator::add(const Probe& probe) {
  TargetAnalysis& r = result_;
  // `first` starts at 0, which would otherwise win the minimum below.
  if (r.probes == 0) r.first = probe.time;
  r.first = std::min(r.first, probe.time);
  r.last = std::max(r.last, probe.time);
  ++r.probes;

  const bool afterGap = previousTime_ && probe.time - *previousTime_ > gapThreshold;
  if (afterGap) r.gaps.push_back({*previousTime_, probe.time});
  // A gap ends an outage: what happened while nothing was measured is unknown.
  if (outage_ && (afterGap || !probe.lost())) {
    r.outages.push_back(*outage_);
    outage_.reset();
  }
  previousTime_ = probe.time;

  // The second remainder brings negative times into the day: -3600 becomes 82800, which is hour
  // 23.
  HourFigures& hour =
      r.hours[static_cast<std::size_t>((probe.time % 86400 + 86400) % 86400 / 3600)];
  ++hour.probes;
  if (probe.lost()) {
    if (!outage_) outage_ = Outage{probe.time, probe.time, 0};
    // One interval past the lost probe, so a single lost probe counts as one interval of outage.
    outage_->end = probe.time + probeIntervalSeconds;
    ++outage_->probesLost;
    ++hour.lost;
  } else {
    ++r.answered;
    latencies_.add(probe.latency);
    hourLatencies_[static_cast<std::size_t>(&hour - r.hours.data())].add(probe.latency);
    sum_ += probe.latency;
    // Lost probes in between do not reset this: the difference is taken to the last answer,
    // however old.
    if (previousAnswer_) jitterSum_ += std::abs(probe.latency - *previousAnswer_);
    previousAnswer_ = probe.latency;
    if (!r.latency) r.latency = LatencyFigures{probe.latency, 0, probe.latency};
    r.latency->min = std::min(r.latency->min, probe.latency);
    r.latency->max = std::max(r.latency->max, probe.latency);
  }

  if (columns_.empty() || probe.time < from_ || probe.time >= to_) return;
  // `to_` itself is excluded, so the index stays below the size: for 10 columns over [0, 100),
  // time 99 gives 9.
  const auto index = static_cast<std::size_t>(
      (probe.time - from_) * static_cast<std::int64_t>(columns_.size()) / (to_ - from_));
  if (index != openColumn_) {
    closeColumn();
    openColumn_ = index;
  }
  TimelineColumn& column = columns_[index];
  const auto value = static_cast<float>(probe.latency);
  if (!probe.lost()) {
    // The column's counters rise further down, so answered() still speaks of the earlier probes
    // here.
    column.min = column.answered() ? std::min(column.min, value) : value;
    column.max = column.answered() ? std::max(column.max, value) : value;
    columnValues_.push_back(probe.latency);
  }
  ++column.probes;
  if (probe.lost()) ++column.lost;
}

TargetAnalysis SeriesAccumulator::finish(std::string target) {
  // No later probe comes to close the last column.
  closeColumn();
  TargetAnalysis r = std::move(result_);
  r.target = std::move(target);
  if (outage_) r.outages.push_back(*outage_);
  if (windowEdges_) {
    // Nothing measured between the window's edges and the data is no data too.
    if (r.probes == 0) {
      if (to_ > from_) r.gaps.push_back({from_, to_});
    } else {
      // Inserted at the front to keep the gaps in time order.
      if (r.first - from_ > gapThreshold) r.gaps.insert(r.gaps.begin(), Gap{from_, r.first});
      if (to_ - r.last > gapThreshold) r.gaps.push_back({r.last, to_});
    }
  }
  if (r.latency) {
    const auto count = static_cast<double>(r.answered);
    r.latency->average = sum_ / count;
    // n answers have n - 1 differences between them; a single answer has none.
    r.latency->jitter = r.answered < 2 ? 0 : jitterSum_ / (count - 1);
    r.latency->p50 = latencies_.percentile(0.50);
    r.latency->p95 = latencies_.percentile(0.95);
    r.latency->p99 = latencies_.percentile(0.99);
  }
  for (std::size_t hour = 0; hour < 24; ++hour) {
    // An hour without answers keeps its percentiles unset, and hourlyBandSvg skips it.
    if (hourLatencies_[hour].count() == 0) continue;
    r.hours[hour].p50 = hourLatencies_[hour].percentile(0.50);
    r.hours[hour].p95 = hourLatencies_[hour].percentile(0.95);
    r.hours[hour].p99 = hourLatencies_[hour].percentile(0.99);
  }
  return r;
}

TargetAnalysis analyse(std::string target, const std::vector<Probe>& probes) {
  SeriesAccumulator accumulator(0, 0, 0, false);
  for (const Probe& probe : probes) accumulator.add(probe);
  return accumulator.finish(std::move(target));
}

}  // namespace ombrilo::report
