#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "platform/append_file.h"
#include "platform/console.h"
#include "platform/stop_requests.h"
#include "probe/ping_command.h"
#include "probe/ping_probe.h"
#include "probe/pinged_address.h"
#include "records/log_format.h"
#include "records/stats.h"
#include "run/console_texts.h"
#include "run/monitor_loop.h"
#include "run/monitor_outputs.h"
#include "run/route_file.h"
#include "run/route_trace_schedule.h"
#include "run/route_tracer.h"
#include "run/target.h"

using namespace ombrilo;

namespace {

std::string askForTarget() {
  writeOut(promptText());
  return rawTargetFromAnswer(readAnswerLine(readIn));
}

// Route traces at the start of each outage and now and then while all is
// well, written beside the day's CSV; OMBRILO_ROUTE_TRACE=off turns them off.
class RouteTraces {
 public:
  RouteTraces(std::string typedTarget, std::string targetHost, MonitorOutputs& outputs)
      : typedTarget_(std::move(typedTarget)),
        targetHost_(std::move(targetHost)),
        outputs_(outputs),
        // A group of its own: a terminal's Ctrl+C reaches the monitor only,
        // which then ends the trace itself and says so.
        runner_(pingEnvironment(), ChildGroup::own),
        tracer_(
            [this](const TraceCommand& command, RouteTracer::Clock::time_point deadline,
                   const ChildRunner::OutputReader& reader, const std::atomic<bool>* cancel,
                   int* exitStatus) {
              return runner_.run(command.program, command.arguments, deadline, reader, cancel,
                                 exitStatus, RouteTracer::maxOutput);
            },
            [this](const RouteBlock& block) { written(block); }, localNow, traceOutputInGbk()) {
    if (isAddressLiteral(targetHost_)) address_ = targetHost_;
  }

  // Never writes: a trace, or the block that says why there is none, is
  // written on the tracer's thread.
  void afterProbe(const ProbeOutcome& outcome, const LocalTime& now) {
    const std::int64_t day = dayNumber(now.year, now.month, now.day);
    // The address ping named last, answered or not: a host name that moved
    // is traced where it went.
    if (!outcome.address.empty() && !isAddressLiteral(targetHost_)) {
      address_ = outcome.address;
      if (outcome.isSuccess) answeredAddress_ = outcome.address;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const std::optional<TraceReason> due =
        schedule_.afterProbe(outcome.isSuccess, day, tracer_.busy(), seconds.count());
    if (!due || noTracerDay_.load() == day) return;
    const std::string offset = utcOffsetAt(static_cast<long long>(std::time(nullptr)));
    if (address_.empty()) {
      if (noAddressDay_ == day) return;
      noAddressDay_ = day;
      tracer_.start({*due, typedTarget_, "", "", now, offset}, {});
      return;
    }
    const bool moved = !answeredAddress_.empty() && answeredAddress_ != address_;
    tracer_.start({*due, typedTarget_, address_, moved ? answeredAddress_ : "", now, offset},
                  traceCommands(address_));
  }

  /// False if a trace's block is still being written (a disk that does not answer).
  bool stop() { return tracer_.stop(std::chrono::milliseconds(200)); }

 private:
  std::function<void(std::string_view)> print() {
    return [this](std::string_view line) { outputs_.print(line); };
  }

  // On the tracer's thread.
  void written(const RouteBlock& block) {
    appendToRouteFile(targetHost_, block.date, routeBlockText(block), print());
    // No tracer: said once a day.
    if (block.end == TraceEnd::notStarted && !block.address.empty()) {
      const LocalTime now = localNow();
      noTracerDay_ = dayNumber(now.year, now.month, now.day);
    }
  }

  std::string typedTarget_, targetHost_;
  MonitorOutputs& outputs_;
  ChildRunner runner_;
  RouteTraceSchedule schedule_;
  std::string address_, answeredAddress_;
  std::atomic<std::int64_t> noTracerDay_{-1};
  std::int64_t noAddressDay_ = -1;
  RouteTracer tracer_;
};

bool routeTracesWanted() {
  const char* setting = std::getenv("OMBRILO_ROUTE_TRACE");
  return setting == nullptr || std::string_view(setting) != "off";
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
  std::optional<RouteTraces> traces;
  if (routeTracesWanted()) traces.emplace(rawTarget, targetHost, outputs);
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
                        .afterProbe =
                            [&](const ProbeOutcome& outcome, const LocalTime& stamp) {
                              if (traces) traces->afterProbe(outcome, stamp);
                            },
                    },
                    s);

  // A trace still running is cut short at once; its block says so.
  const bool tracesEnded = !traces || traces->stop();
  const bool outputsFinished = printReport(targetHost, s, outputs);
  shutdownFinished();
  // An output that never answered still holds a thread: end without it.
  if (!outputsFinished || !tracesEnded) endWithoutWaiting();
  return 0;
}
