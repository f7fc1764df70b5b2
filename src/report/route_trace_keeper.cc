/*
 * Sorts one day's traces, drops duplicates and keeps, while cap_ has room, each non-baseline
 * trace, preceded by the latest complete baseline since the last one kept. What finds no use or no
 * room is counted in leftOut_.
 */
#include "report/route_trace_keeper.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace ombrilo::report {

void RouteTraceKeeper::addDay(std::vector<RouteTrace> traces) {
  const auto key = [](const RouteTrace& t) {
    return std::tie(t.time, t.block.reason, t.block.target, t.block.command);
  };
  std::stable_sort(traces.begin(), traces.end(),
                   [&](const RouteTrace& a, const RouteTrace& b) { return key(a) < key(b); });
  // Equal keys are neighbours after the sort, which unique needs; the first one given stays, and
  // removed duplicates are not counted in leftOut_.
  traces.erase(
      std::unique(traces.begin(), traces.end(),
                  [&](const RouteTrace& a, const RouteTrace& b) { return key(a) == key(b); }),
      traces.end());
  std::optional<RouteTrace> baseline;  // the latest complete one not yet kept
  const auto keep = [&](RouteTrace&& trace) {
    if (kept_.size() < cap_) {
      kept_.push_back(std::move(trace));
    } else {
      ++leftOut_;
    }
  };
  for (RouteTrace& trace : traces) {
    if (trace.block.reason == TraceReason::baseline) {
      if (trace.state != TraceState::complete) {
        ++leftOut_;  // shows nothing to compare with
        continue;
      }
      if (baseline) ++leftOut_;  // a later one takes its place
      baseline = std::move(trace);
      continue;
    }
    if (baseline) keep(std::move(*baseline));
    // A moved-from optional still holds a value: without the reset, the next trace would keep an
    // emptied baseline.
    baseline.reset();
    keep(std::move(trace));
  }
  if (baseline) ++leftOut_;
}

}  // namespace ombrilo::report
