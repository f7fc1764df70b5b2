#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/local_time.h"
#include "probe/ping_probe.h"
#include "records/csv_logger.h"
#include "records/stats.h"
#include "run/tick_schedule.h"

namespace ombrilo {

/// What the monitoring loop needs from the world, so that it can also run on
/// a simulated clock with a scripted probe.
struct MonitorWorld {
  using TimePoint = TickSchedule::Clock::time_point;
  /// Waits until `deadline` or a stop request; true for a stop request.
  std::function<bool(TimePoint deadline)> waitForStopRequest;
  /// One probe, ended at `deadline` if it still runs then.
  std::function<ProbeOutcome(TimePoint deadline)> probe;
  std::function<TimePoint()> now;
  std::function<LocalTime()> localClock;
  /// Hands a probe's log line and then its result line to the log and the
  /// console; it never waits for either to take them.
  std::function<void(const StampedProbe&, std::string_view resultLine)> record;
  /// Told of each probe, with its stamp, once it is recorded, if set (for
  /// route traces).
  std::function<void(const ProbeOutcome&, const LocalTime&)> afterProbe;
};

/// Probes every `probeInterval` on a fixed grid until a stop request: one
/// result line and one log line per probe. A probe never runs past the next
/// grid point; a tick missed while the process was held up runs at once.
/// The thread that runs it never calls anything that can block on the
/// console, a file or the disk: `record` hands lines over, and
/// `waitForStopRequest` writes only what the console takes at once.
void runMonitoringLoop(const MonitorWorld& world, stats& s);

}  // namespace ombrilo
