#pragma once

#include <cstdint>
#include <optional>

#include "records/route_log.h"

namespace ombrilo {

/// When the monitor takes a route trace, told each probe's result in turn:
/// an outage trace at the second loss in a row (3 s into an outage), at most
/// one per run of losses; a baseline trace after the first answered probe of
/// a run of answers and after the first answered probe of each local day.
/// A trace that falls due while another runs is not taken.
class RouteTraceSchedule {
 public:
  std::optional<TraceReason> afterProbe(bool answered, std::int64_t localDay, bool traceRunning) {
    std::optional<TraceReason> due;
    if (answered) {
      if (lossesInRow_ > 0 || !answeredDay_ || *answeredDay_ != localDay)
        due = TraceReason::baseline;
      lossesInRow_ = 0;
      answeredDay_ = localDay;
    } else if (++lossesInRow_ == 2) {
      due = TraceReason::outage;
    }
    if (traceRunning) return std::nullopt;
    return due;
  }

 private:
  int lossesInRow_ = 0;
  std::optional<std::int64_t> answeredDay_;  // of the latest answered probe
};

}  // namespace ombrilo
