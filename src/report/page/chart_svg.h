#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// Milliseconds as the page shows them: "23.0 ms", "1.25 ms", or "23 ms" for
/// a target whose latencies are all whole milliseconds.
std::string ms(double value, bool whole = false);

/// The latency timeline of one target over [from, to), one pixel column per
/// slice of time: min-max range and median, loss shaded by the share lost
/// above it, grey where nothing was measured, values above the axis marked.
/// The chart names its target and window, so that a cropped copy stands alone.
std::string timelineSvg(const TargetData& data, std::int64_t from, std::int64_t to, int height,
                        std::optional<double> sharedTop = std::nullopt);

/// One thin row per target on one time axis, so that outages that hit them
/// all line up.
std::string statusStripSvg(const std::vector<const TargetData*>& targets,
                           const std::vector<std::string>& names, std::int64_t from,
                           std::int64_t to);

/// Days down, hours across, side by side: loss (amber from 0.1 %, red from
/// 1 %) and p95 (darker the further above the target's median), so that
/// trouble at the same hour every day shows as a column. The latest `maxDays` days.
std::string dayHourHeatmapSvg(const TargetAnalysis& analysis, std::size_t maxDays = 62);

/// All targets around one incident on one axis: each target's median latency
/// in a colour of its own, and below, one status row per target.
std::string incidentSvg(const IncidentView& view, const std::vector<std::string>& names);

/// The p50/p95/p99 band by hour of day.
std::string hourlyBandSvg(const TargetAnalysis& analysis);

}  // namespace ombrilo::report
