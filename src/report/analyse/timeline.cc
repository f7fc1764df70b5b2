#include "report/analyse/timeline.h"

#include <algorithm>
#include <utility>

#include "report/read/log_data.h"

namespace ombrilo::report {

TimelineBuilder::TimelineBuilder(std::int64_t from, std::int64_t to, int columns)
    : from_(from), to_(to), columns_(static_cast<std::size_t>(std::max(columns, 0))) {}

void TimelineBuilder::closeColumn() {
  if (columnValues_.empty()) return;
  const auto middle = columnValues_.begin() + static_cast<std::ptrdiff_t>(columnValues_.size() / 2);
  std::nth_element(columnValues_.begin(), middle, columnValues_.end());
  double median = *middle;
  // Of an even count, the mean of the two in the middle: the other is the
  // largest of those below it.
  if (columnValues_.size() % 2 == 0)
    median = (median + *std::max_element(columnValues_.begin(), middle)) / 2;
  columns_[openColumn_].median = static_cast<float>(median);
  columnValues_.clear();
}

void TimelineBuilder::markSkipped(std::int64_t from, std::int64_t to) {
  const auto count = static_cast<std::int64_t>(columns_.size());
  const std::int64_t span = to_ - from_;
  const std::int64_t first = (std::max(from, from_) - from_) * count / span;
  const std::int64_t last = (std::min(to, to_) - 1 - from_) * count / span;
  for (std::int64_t i = first; i <= last; ++i) {
    TimelineColumn& column = columns_[static_cast<std::size_t>(i)];
    if (column.probes == 0) column.clockSkipped = true;
  }
}

void TimelineBuilder::add(const Probe& probe) {
  // Probes an interval or two apart in real time but not in local time: the
  // clock went forward between them.
  constexpr std::int64_t nextProbe = std::int64_t{2} * probeIntervalSeconds;
  if (hasPrevious_ && probe.time - previousTime_ > nextProbe &&
      probe.real() - previousReal_ <= nextProbe && !columns_.empty() && probe.time > from_ &&
      previousTime_ < to_) {
    markSkipped(previousTime_ + 1, probe.time);
  }
  hasPrevious_ = true;
  previousTime_ = probe.time;
  previousReal_ = probe.real();
  // Most probes fall in the column of the one before: no division for them.
  if (probe.time < openStart_ || probe.time >= openEnd_) {
    if (columns_.empty() || probe.time < from_ || probe.time >= to_) return;
    const auto count = static_cast<std::int64_t>(columns_.size());
    const std::int64_t span = to_ - from_;
    const std::int64_t index = (probe.time - from_) * count / span;
    // Column i holds the times t with (t - from) * count / span == i.
    const auto startOf = [&](std::int64_t i) { return from_ + (i * span + count - 1) / count; };
    openStart_ = startOf(index);
    openEnd_ = startOf(index + 1);
    if (static_cast<std::size_t>(index) != openColumn_) {
      closeColumn();
      openColumn_ = static_cast<std::size_t>(index);
    }
  }
  TimelineColumn& column = columns_[openColumn_];
  const auto value = static_cast<float>(probe.latency);
  if (!probe.lost()) {
    column.min = column.answered() ? std::min(column.min, value) : value;
    column.max = column.answered() ? std::max(column.max, value) : value;
    columnValues_.push_back(probe.latency);
  }
  ++column.probes;
  column.clockSkipped = false;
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
