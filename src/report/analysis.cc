#include "report/analysis.h"

#include <algorithm>
#include <cmath>

namespace ombrilo::report {

double percentile(std::vector<float>& values, double fraction) {
  if (values.empty()) return 0;
  // Nearest rank: the smallest value with at least `fraction` of all at or below it.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  const std::size_t index = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                   values.end());
  return values[index];
}

namespace {

// `answered` holds the answered latencies in time order; the percentiles reorder it.
LatencyFigures latencyFigures(std::vector<float>& answered) {
  LatencyFigures figures;
  const auto [low, high] = std::minmax_element(answered.begin(), answered.end());
  figures.min = *low;
  figures.max = *high;
  double sum = answered.front(), jitterSum = 0;
  for (std::size_t i = 1; i < answered.size(); ++i) {
    sum += answered[i];
    jitterSum += std::abs(answered[i] - answered[i - 1]);
  }
  const auto count = static_cast<double>(answered.size());
  figures.average = sum / count;
  figures.jitter = answered.size() < 2 ? 0 : jitterSum / (count - 1);
  figures.p50 = percentile(answered, 0.50);
  figures.p95 = percentile(answered, 0.95);
  figures.p99 = percentile(answered, 0.99);
  return figures;
}

void fillHours(const std::vector<Probe>& probes, std::array<HourFigures, 24>& hours) {
  std::array<std::vector<float>, 24> answered;
  for (const Probe& probe : probes) {
    const auto hour = static_cast<std::size_t>((probe.time % 86400 + 86400) % 86400 / 3600);
    ++hours[hour].probes;
    if (probe.lost()) {
      ++hours[hour].lost;
    } else {
      answered[hour].push_back(probe.latency);
    }
  }
  for (std::size_t hour = 0; hour < 24; ++hour) {
    if (answered[hour].empty()) continue;
    hours[hour].p50 = percentile(answered[hour], 0.50);
    hours[hour].p95 = percentile(answered[hour], 0.95);
    hours[hour].p99 = percentile(answered[hour], 0.99);
  }
}

}  // namespace

TargetAnalysis analyse(std::string target, const std::vector<Probe>& probes) {
  TargetAnalysis result;
  result.target = std::move(target);
  result.probes = static_cast<std::int64_t>(probes.size());
  if (probes.empty()) return result;
  result.first = probes.front().time;
  result.last = probes.back().time;

  std::vector<float> answered;
  answered.reserve(probes.size());
  std::optional<Outage> outage;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    const Probe& probe = probes[i];
    const bool afterGap = i > 0 && probe.time - probes[i - 1].time > gapThreshold;
    if (afterGap) result.gaps.push_back({probes[i - 1].time, probe.time});
    // A gap ends an outage: what happened while nothing was measured is unknown.
    if (outage && (afterGap || !probe.lost())) {
      result.outages.push_back(*outage);
      outage.reset();
    }
    if (probe.lost()) {
      if (!outage) outage = Outage{probe.time, probe.time, 0};
      outage->end = probe.time + probeIntervalSeconds;
      ++outage->probesLost;
    } else {
      answered.push_back(probe.latency);
    }
  }
  if (outage) result.outages.push_back(*outage);
  result.answered = static_cast<std::int64_t>(answered.size());
  if (!answered.empty()) result.latency = latencyFigures(answered);
  fillHours(probes, result.hours);
  return result;
}

}  // namespace ombrilo::report
