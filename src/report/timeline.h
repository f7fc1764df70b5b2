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
  bool answered() const { return probes > lost; }
};

/// Spreads the probes (in time order) of [from, to) over `columns` columns.
std::vector<TimelineColumn> downsample(const std::vector<Probe>& probes, std::int64_t from,
                                       std::int64_t to, int columns);

}  // namespace ombrilo::report
