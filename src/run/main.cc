#include <string>
#include <vector>

#include "common/local_time.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/stop_requests.h"
#include "probe/ping_probe.h"
#include "records/stats.h"
#include "run/console_texts.h"
#include "run/monitor_loop.h"
#include "run/monitor_outputs.h"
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
  writeOut(monitoringHeader(targetHost));

  subscribeStopRequests();
  // From here on the console and the disk are written by threads of their
  // own: neither a console that stopped reading nor a frozen disk holds up a
  // probe or the answer to a stop request.
  MonitorOutputs outputs(writeOut, targetHost);
  const PingProbe probe;
  runMonitoringLoop({
                        .waitForStopRequest = waitForStopRequest,
                        .probe =
                            [&](MonitorWorld::TimePoint deadline) {
                              return probe.pingOnce(targetHost, deadline);
                            },
                        .now = TickSchedule::Clock::now,
                        .localClock = localNow,
                        .record = [&](const StampedProbe& logged,
                                      std::string_view line) { outputs.record(logged, line); },
                    },
                    s);

  const bool outputsFinished = printReport(targetHost, s, outputs);
  shutdownFinished();
  // An output that never answered still holds a thread: end without it.
  if (!outputsFinished) endWithoutWaiting();
  return 0;
}
