#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// Chooses the route traces of one series that the page and the JSON keep,
/// at most `cap`, in memory that does not grow past that, fed a day at a
/// time in date order. Kept first: every outage trace, and before each the
/// day's latest complete baseline, which its verdict is compared with; the
/// other traces fill the room that is left. Duplicated blocks (the same
/// start, reason, target and command, as copies of a file hold) count once.
class RouteTraceKeeper {
 public:
  explicit RouteTraceKeeper(std::size_t cap) : cap_(cap) {}
  /// The traces of one day, from every copy of its file, in any order.
  void addDay(std::vector<RouteTrace> traces);
  /// The kept traces in time order; the keeper is spent.
  std::vector<RouteTrace> finish();
  /// Traces read and not kept.
  std::size_t leftOut() const { return leftOut_; }

 private:
  void keepFirst(RouteTrace&& trace);
  void keepIfRoom(RouteTrace&& trace);

  std::size_t cap_;
  std::vector<RouteTrace> first_, others_;
  std::size_t leftOut_ = 0;
};

}  // namespace ombrilo::report
