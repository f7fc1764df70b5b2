/*
 * Reduces probes to loss counts and minimum, median and maximum latency per column in one pass.
 * add updates the counts and extremes at once but gathers latencies for the open column only;
 * closeColumn makes them its median when another column begins or finish is called. Probes must
 * therefore come in time order: returning to a closed column would overwrite its median.
 */
#include "report/timeline.h"

#include <algorithm>
#include <utility>

#include "report/log_data.h"

namespace ombrilo::report {

TimelineBuilder::TimelineBuilder(std::int64_t from, std::int64_t to, int columns)
    : from_(from), to_(to), columns_(static_cast<std::size_t>(std::max(columns, 0))) {}

void TimelineBuilder::closeColumn() {
  if (columnValues_.empty()) return;
  // With an even count this is the upper middle: of 10, 20, 30, 40 it takes 30.
  const auto middle = columnValues_.begin() + static_cast<std::ptrdiff_t>(columnValues_.size() / 2);
  std::nth_element(columnValues_.begin(), middle, columnValues_.end());
  columns_[openColumn_].median = static_cast<float>(*middle);
  columnValues_.clear();
}

void TimelineBuilder::add(const Probe& probe) {
  if (columns_.empty() || probe.time < from_ || probe.time >= to_) return;
  // Multiplying first keeps the fraction: over [0, 100) with 4 columns, time 99 gives 396 / 100 =
  // 3, the last column.
  const auto index = static_cast<std::size_t>(
      (probe.time - from_) * static_cast<std::int64_t>(columns_.size()) / (to_ - from_));
  if (index != openColumn_) {
    closeColumn();
    openColumn_ = index;
  }
  TimelineColumn& column = columns_[index];
  const auto value = static_cast<float>(probe.latency);
  if (!probe.lost()) {
    // answered() must be asked before the counts below change, so that the first answer replaces
    // the initial 0.
    column.min = column.answered() ? std::min(column.min, value) : value;
    column.max = column.answered() ? std::max(column.max, value) : value;
    columnValues_.push_back(probe.latency);
  }
  ++column.probes;
  if (probe.lost()) ++column.lost;
}

std::vector<TimelineColumn> TimelineBuilder::finish() {
  closeColumn();
  return std::move(columns_);
}

std::vector<TimelineColumn> downsample(const std::vector<Probe>& probes, std::int64_t from,
                                       std::int64_t to, int columns) {
  TimelineBuilder builder(from, to, columns);
  for (const Probe& probe : probes) builder.add(probe);
  return builder.finish();
}

}  // namespace ombrilo::report
