/*
 * Picks the traces worth keeping while the total stays within cap_. addDay sorts a day, drops
 * duplicates and sends the rest through keepFirst or keepIfRoom; both draw on the one limit, so
 * first_ and others_ together never exceed it. Call addDay in date order, then finish once.
 */
#include "report/analyse/route_trace_keeper.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace ombrilo::report {

void RouteTraceKeeper::keepFirst(RouteTrace&& trace) {
  if (first_.size() >= cap_) {
    ++leftOut_;
    return;
  }
  if (first_.size() + others_.size() >= cap_) {
    // others_ cannot be empty here: first_ is below cap_ and the two together have reached it.
    others_.pop_back();  // its room goes to a trace that matters more
    ++leftOut_;
  }
  first_.push_back(std::move(trace));
}

void RouteTraceKeeper::keepIfRoom(RouteTrace&& trace) {
  if (first_.size() + others_.size() >= cap_) {
    ++leftOut_;
    return;
  }
  others_.push_back(std::move(trace));
}

void RouteTraceKeeper::addDay(std::vector<RouteTrace> traces) {
  const auto key = [](const RouteTrace& t) {
    return std::tie(t.time, t.block.reason, t.block.target, t.block.command);
  };
  std::stable_sort(traces.begin(), traces.end(),
                   [&](const RouteTrace& a, const RouteTrace& b) { return key(a) < key(b); });
  // unique drops only neighbours, so it relies on the sort. Copies dropped here are not added to
  // leftOut_.
  traces.erase(
      std::unique(traces.begin(), traces.end(),
                  [&](const RouteTrace& a, const RouteTrace& b) { return key(a) == key(b); }),
      traces.end());
  std::optional<RouteTrace> baseline;  // the latest complete one, not yet kept
  for (RouteTrace& trace : traces) {
    if (trace.block.reason == TraceReason::outage) {
      if (baseline) keepFirst(std::move(*baseline));
      // Its content has been moved out, so a second outage must not keep it again.
      baseline.reset();
      keepFirst(std::move(trace));
    } else if (trace.state != TraceState::complete) {
      keepIfRoom(std::move(trace));
    } else {
      if (baseline) keepIfRoom(std::move(*baseline));  // a later one takes its place
      baseline = std::move(trace);
    }
  }
  if (baseline) keepIfRoom(std::move(*baseline));
}

std::vector<RouteTrace> RouteTraceKeeper::finish() {
  std::vector<RouteTrace> kept = std::move(first_);
  std::move(others_.begin(), others_.end(), std::back_inserter(kept));
  std::stable_sort(kept.begin(), kept.end(),
                   [](const RouteTrace& a, const RouteTrace& b) { return a.time < b.time; });
  return kept;
}

}  // namespace ombrilo::report
