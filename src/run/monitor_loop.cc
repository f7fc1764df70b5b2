#include "run/monitor_loop.h"

#include "run/console_texts.h"

namespace ombrilo {

void runMonitoringLoop(const MonitorWorld& world, csvLogger& logger, stats& s) {
  TickSchedule ticker(world.now(), probeInterval);
  while (!world.waitForStopRequest(ticker.nextTick())) {
    ticker.takeTick(world.now());
    ++s.sent;
    const ProbeOutcome outcome = world.probe(ticker.nextTick());
    if (outcome.isSuccess) {
      countAnswer(s, outcome.latency);
      logger.Log(outcome.latency, true);
      world.print(passLine(timeOfDay(world.localClock()), outcome.latency));
    } else {
      logger.Log(0, false);
      world.print(failLine(timeOfDay(world.localClock())));
    }
  }
}

}  // namespace ombrilo
