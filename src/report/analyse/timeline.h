#pragma once

#include <cstdint>
#include <vector>

namespace ombrilo::report {

struct Probe;

/// What one pixel column of a timeline stands for.
struct TimelineColumn {
  std::int32_t probes = 0;
  std::int32_t lost = 0;
  float min = 0, median = 0, max = 0;  // of the answered probes, if any
  bool clockSkipped = false;           // without probes because the clock was set forward over it
  bool answered() const { return probes > lost; }
};

/// Spreads probes, one at a time in time order, over `columns` pixel columns
/// of [from, to); probes outside it are left out. Local time the clock
/// skipped (daylight saving starting, a clock set forward) between two
/// probes that came one interval apart marks its empty columns as skipped,
/// not as time without data.
class TimelineBuilder {
 public:
  TimelineBuilder(std::int64_t from, std::int64_t to, int columns);
  void add(const Probe& probe);
  /// The columns; the builder is spent.
  std::vector<TimelineColumn> finish();

 private:
  void closeColumn();
  void markSkipped(std::int64_t from, std::int64_t to);

  std::int64_t from_, to_;
  std::vector<TimelineColumn> columns_;
  std::size_t openColumn_ = 0;
  std::int64_t openStart_ = 0, openEnd_ = 0;  // the times it holds; none at first
  std::int64_t previousTime_ = 0, previousReal_ = 0;
  bool hasPrevious_ = false;
  std::vector<double> columnValues_;  // answers of the open column, for its median
};

/// Spreads the probes (in time order) of [from, to) over `columns` columns.
std::vector<TimelineColumn> downsample(const std::vector<Probe>& probes, std::int64_t from,
                                       std::int64_t to, int columns);

}  // namespace ombrilo::report
