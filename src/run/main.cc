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
#include "run/monitor_loop.h"
#include "run/target.h"

using namespace ombrilo;

namespace {

std::string askForTarget() {
  writeOut(promptText());
  return rawTargetFromAnswer(readAnswerLine(readIn));
}

}  // namespace

int main(int argc, char** argv) {
  stats s;
  keepRunningPastFileSizeLimit();
  keepRunningWithoutAReader();
  writeOut(bannerText());
  const std::vector<std::string> arguments = commandLineArguments(argc, argv);
  const std::string rawTarget = arguments.empty() ? askForTarget() : arguments.front();
  const std::string targetHost(normaliseTarget(rawTarget));
  csvLogger logger(targetHost);
  writeOut(monitoringHeader(targetHost));

  subscribeStopRequests();
  const PingProbe probe;
  runMonitoringLoop(
      {
          .waitForStopRequest = waitForStopRequest,
          .probe =
              [&](MonitorWorld::TimePoint deadline) {
                return probe.pingOnce(targetHost, deadline);
              },
          .now = TickSchedule::Clock::now,
          .localClock = localNow,
          .print = writeOut,
      },
      logger, s);

  logger.close();
  printReport(targetHost, s);
  shutdownFinished();
  return 0;
}
