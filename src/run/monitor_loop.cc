#include "run/monitor_loop.h"

#include "run/console_texts.h"

namespace ombrilo {

void runMonitoringLoop(const MonitorWorld& world, stats& s) {
  TickSchedule ticker(world.now(), probeInterval);
  while (!world.waitForStopRequest(ticker.nextTick())) {
    ticker.takeTick(world.now());
    ++s.sent;
    const ProbeOutcome outcome = world.probe(ticker.nextTick());
    if (outcome.isSuccess) {
      countAnswer(s, outcome.latency);
      const StampedProbe logged = stampProbe(world.localClock, outcome.latency, true);
      world.record(logged, passLine(timeOfDay(world.localClock()), outcome.latency));
    } else {
      const StampedProbe logged = stampProbe(world.localClock, 0, false);
      world.record(logged, failLine(timeOfDay(world.localClock())));
    }
    if (world.afterProbe) world.afterProbe(outcome);
  }
}

}  // namespace ombrilo
