#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/log_data.h"

namespace ombrilo::report {

/// A run of consecutive lost probes, from the first lost probe to one
/// interval after the last.
struct Outage {
  std::int64_t start;
  std::int64_t end;
  std::int64_t probesLost;
  std::int64_t duration() const { return end - start; }
};

/// A stretch without probes: the monitor was not running or the machine slept.
struct Gap {
  std::int64_t start;  // the last probe before it
  std::int64_t end;    // the first probe after it
  std::int64_t duration() const { return end - start; }
};

struct LatencyFigures {
  double min = 0, average = 0, max = 0, p50 = 0, p95 = 0, p99 = 0;
  double jitter = 0;  // mean absolute difference between consecutive answered probes
};

struct HourFigures {
  std::int64_t probes = 0;
  std::int64_t lost = 0;
  std::optional<double> p50, p95, p99;
  double lossPercent() const {
    return probes == 0 ? 0 : 100.0 * static_cast<double>(lost) / static_cast<double>(probes);
  }
};

struct TargetAnalysis {
  std::string target;  // as shown
  std::int64_t probes = 0;
  std::int64_t answered = 0;
  std::int64_t lost() const { return probes - answered; }
  double lossPercent() const {
    return probes == 0 ? 0 : 100.0 * static_cast<double>(lost()) / static_cast<double>(probes);
  }
  std::optional<LatencyFigures> latency;  // none without an answer
  std::vector<Outage> outages;            // in time order
  std::vector<Gap> gaps;
  std::array<HourFigures, 24> hours{};
  std::int64_t first = 0, last = 0;  // times of the first and last probe
};

/// Gaps longer than this many seconds between probes are "no data".
inline constexpr std::int64_t gapThreshold = std::int64_t{2} * probeIntervalSeconds;

/// The value at `fraction` of the sorted values (nearest rank); values are reordered.
double percentile(std::vector<float>& values, double fraction);

/// Everything the page and the JSON show for one target; `probes` in time order.
TargetAnalysis analyse(std::string target, const std::vector<Probe>& probes);

}  // namespace ombrilo::report
