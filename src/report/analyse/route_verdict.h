#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "records/route_log.h"
#include "report/analyse/route_hops.h"

namespace ombrilo::report {

/// Whether a trace ran to its end, and if not, why not. Only a complete
/// trace says anything about the path beyond the hops it printed.
enum class TraceState {
  complete,
  cutAtStop,
  cutAtTimeLimit,
  outputCut,
  noTracer,
  notStarted,
  failed,  // exited with an error before printing a hop
  noEnd,   // the block has no end line: the monitor was ended while it ran
};
TraceState traceState(const RouteBlock& block, const std::vector<RouteHop>& hops);
/// "complete", "cutAtStop", ... as the JSON names them.
const char* traceStateName(TraceState state);

/// What the hops of one trace show.
struct PathFacts {
  int lastHop = 0;  // the last hop that answered; 0: none did
  std::string lastAddress;
  bool reachedTarget = false;    // the traced address answered (or tracepath's "reached")
  bool ranOutOfHops = false;     // its last allowed hop answered, and it was not the target
  bool silentAfterLast = false;  // it printed a hop past the last that answered
  int unreachableHop = 0;        // the first hop that answered that the target is unreachable
  std::string unreachableAddress;
};
PathFacts pathFacts(const std::vector<RouteHop>& hops, std::string_view tracedAddress);

/// A trace as a verdict reads it.
struct TraceRead {
  const RouteBlock& block;
  const std::vector<RouteHop>& hops;
};

/// What a trace taken during an outage shows, compared with the day's
/// baseline (the latest complete one before the outage, if any), in
/// sentences that never go beyond the traces, in English and in Chinese.
struct RouteVerdict {
  TraceState state = TraceState::complete;
  PathFacts facts;
  bool comparedWithBaseline = false;
  int partedAt = 0;  // the first hop that answered in the baseline and not now
  std::string partedAddress;
  bool yourSide = false;  // hop 1 answered in the baseline and not now
  std::string english, chinese;
};
RouteVerdict routeVerdict(const TraceRead& outage, const TraceRead* baseline);

/// What one trace shows on its own, in English: for the JSON.
std::string traceShows(const TraceRead& trace);

}  // namespace ombrilo::report
