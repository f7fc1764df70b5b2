#include "report/timeline.h"

#include <algorithm>

namespace ombrilo::report {

std::vector<TimelineColumn> downsample(const std::vector<Probe>& probes, std::int64_t from,
                                       std::int64_t to, int columns) {
  std::vector<TimelineColumn> result(static_cast<std::size_t>(columns));
  const std::int64_t span = std::max<std::int64_t>(1, to - from);
  std::vector<float> values;  // answered latencies of the column being filled
  std::size_t current = 0;
  const auto close = [&] {
    if (values.empty()) return;
    TimelineColumn& column = result[current];
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    column.min = *low;
    column.max = *high;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    column.median = *middle;
    values.clear();
  };
  for (const Probe& probe : probes) {
    if (probe.time < from || probe.time >= to) continue;
    const auto index = static_cast<std::size_t>((probe.time - from) * columns / span);
    if (index != current) {
      close();
      current = index;
    }
    TimelineColumn& column = result[index];
    ++column.probes;
    if (probe.lost()) {
      ++column.lost;
    } else {
      values.push_back(probe.latency);
    }
  }
  close();
  return result;
}

}  // namespace ombrilo::report
