#pragma once

#include <cstdint>
#include <optional>

#include "records/route_log.h"

namespace ombrilo {

/// When the monitor takes a route trace, told each probe's result in turn:
/// - an outage trace at the second loss in a row (3 s into an outage), one
///   per run of losses, as soon as no other trace runs;
/// - a baseline at the first answer of each local day, and once the target
///   answers again after an outage (2 or more losses in a row), at most one
///   of those per 10 minutes, taken while it keeps answering, as soon as no
///   other trace runs. Scattered single losses add no trace.
class RouteTraceSchedule {
 public:
  /// `seconds`: a steady clock, for the 10 minutes between baselines.
  std::optional<TraceReason> afterProbe(bool answered, std::int64_t localDay, bool traceRunning,
                                        std::int64_t seconds) {
    if (!answered) {
      baselineDue_ = false;  // a baseline shows the path while all is well
      if (++lossesInRow_ == 2) outageTraced_ = false;
      if (lossesInRow_ < 2 || outageTraced_ || traceRunning) return std::nullopt;
      outageTraced_ = true;
      return TraceReason::outage;
    }
    if (lossesInRow_ >= 2 && (!lastAfterOutage_ || seconds - *lastAfterOutage_ >= 600)) {
      baselineDue_ = true;
      lastAfterOutage_ = seconds;
    }
    if (!answeredDay_ || *answeredDay_ != localDay) baselineDue_ = true;
    lossesInRow_ = 0;
    answeredDay_ = localDay;
    if (!baselineDue_ || traceRunning) return std::nullopt;
    baselineDue_ = false;
    return TraceReason::baseline;
  }

 private:
  int lossesInRow_ = 0;
  bool outageTraced_ = true;
  bool baselineDue_ = false;
  std::optional<std::int64_t> answeredDay_;  // of the latest answered probe
  std::optional<std::int64_t> lastAfterOutage_;
};

}  // namespace ombrilo
