/*
 * Turns each grid tick into one probe, its count and its two output lines, until the wait reports
 * a stop request.
 */
#include "run/monitor_loop.h"

#include "run/console_texts.h"

namespace ombrilo {

void runMonitoringLoop(const MonitorWorld& world, stats& s) {
  TickSchedule ticker(world.now(), probeInterval);
  while (!world.waitForStopRequest(ticker.nextTick())) {
    ticker.takeTick(world.now());
    ++s.sent;
    const ProbeOutcome outcome = world.probe(ticker.nextTick());
    // A loss is logged with latency 0, because `outcome.latency` is read only for an answered
    // probe.
    const StampedProbe logged =
        stampProbe(world.localClock, outcome.isSuccess ? outcome.latency : 0, outcome.isSuccess);
    if (outcome.isSuccess) {
      countAnswer(s, outcome.latency);
      world.record(logged, passLine(timeOfDay(world.localClock()), outcome.latency));
    } else {
      world.record(logged, failLine(timeOfDay(world.localClock())));
    }
    if (world.afterProbe) world.afterProbe(outcome, logged.stamp);
  }
}

}  // namespace ombrilo
