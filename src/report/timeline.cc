#include "report/timeline.h"

#include "report/analysis.h"

namespace ombrilo::report {

std::vector<TimelineColumn> downsample(const std::vector<Probe>& probes, std::int64_t from,
                                       std::int64_t to, int columns) {
  SeriesAccumulator accumulator(from, to, columns, false);
  for (const Probe& probe : probes) accumulator.add(probe);
  accumulator.finish({});
  return std::move(accumulator.columns());
}

}  // namespace ombrilo::report
