#include <string>
#include <vector>

#include "common/local_time.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/stop_requests.h"
#include "probe/ping_probe.h"
#include "records/csv_logger.h"
#include "records/stats.h"
#include "run/console_texts.h"
#include "run/target.h"
#include "run/tick_schedule.h"

using namespace ombrilo;

namespace {

std::string askForTarget() {
  writeOut(promptText());
  return rawTargetFromAnswer(readAnswerLine(readIn));
}

void runProbe(const PingProbe& probe, const std::string& targetHost, stats& s, csvLogger& logger) {
  ++s.sent;
  const ProbeOutcome outcome = probe.pingOnce(targetHost);
  if (outcome.isSuccess) {
    countAnswer(s, outcome.latency);
    logger.Log(outcome.latency, true);
    writeOut(passLine(timeOfDay(localNow()), outcome.latency));
  } else {
    logger.Log(0, false);
    writeOut(failLine(timeOfDay(localNow())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  stats s;
  keepRunningPastFileSizeLimit();
  writeOut(bannerText());
  const std::vector<std::string> arguments = commandLineArguments(argc, argv);
  const std::string rawTarget = arguments.empty() ? askForTarget() : arguments.front();
  const std::string targetHost(normaliseTarget(rawTarget));
  csvLogger logger(targetHost);
  writeOut(monitoringHeader(targetHost));

  subscribeStopRequests();
  TickSchedule ticker(TickSchedule::Clock::now(), probeInterval);
  const PingProbe probe;

  while (!waitForStopRequest(ticker.nextTick())) {
    ticker.takeTick(TickSchedule::Clock::now());
    runProbe(probe, targetHost, s, logger);
  }

  logger.close();
  printReport(targetHost, s);
  shutdownFinished();
  return 0;
}
