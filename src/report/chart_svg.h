#pragma once

#include <cstdint>
#include <string>

#include "report/report_model.h"

namespace ombrilo::report {

/// Milliseconds as the page shows them: "23.0 ms", "1.25 ms".
std::string ms(double value);

/// The latency timeline of one target over [from, to), one pixel column per
/// slice of time: min-max range and median, red where probes were lost, grey
/// where nothing was measured.
std::string timelineSvg(const TargetData& data, std::int64_t from, std::int64_t to, int height);

/// The p50/p95/p99 band by hour of day.
std::string hourlyBandSvg(const TargetAnalysis& analysis);

}  // namespace ombrilo::report
