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
#include "run/console_output.h"
#include "run/console_texts.h"
#include "run/disk_writer.h"
#include "run/monitor_loop.h"
#include "run/monitor_outputs.h"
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
  RouteTraces(std::string typedTarget, std::string targetHost, DiskWriter& disk)
      : typedTarget_(std::move(typedTarget)),
        targetHost_(std::move(targetHost)),
        disk_(disk),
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
  // handed to the disk writer from the tracer's thread.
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

  /// False if the tracer's thread did not end in time.
  bool stop() { return tracer_.stop(std::chrono::milliseconds(200)); }

 private:
  // On the tracer's thread.
  void written(const RouteBlock& block) {
    disk_.send(DiskRequest::forRoute(block.date, routeBlockText(block)));
    // No tracer: said once a day.
    if (block.end == TraceEnd::notStarted && !block.address.empty()) {
      const LocalTime now = localNow();
      noTracerDay_ = dayNumber(now.year, now.month, now.day);
    }
  }

  std::string typedTarget_, targetHost_;
  DiskWriter& disk_;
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
  const std::vector<std::string> arguments = commandLineArguments(argc, argv);
  std::string rawTarget;
  if (arguments.empty()) {
    // The one wait by design: the banner, the prompt and the answer.
    writeOut(bannerText());
    rawTarget = askForTarget();
  } else {
    rawTarget = arguments.front();
  }
  const std::string targetHost(normaliseTarget(rawTarget));
  // From here on a stop request always ends in the report.
  subscribeStopRequests();
  // Started while this is the only thread (on Linux it is a process of its own).
  DiskWriter disk(targetHost);
  ConsoleOutput console(consoleBacklog, 1, [&disk](std::string text) {
    disk.send(DiskRequest::forConsole(std::move(text)));
  });
  MonitorOutputs outputs(console, disk, targetHost);
  if (!arguments.empty()) outputs.show(bannerText());
  outputs.show(monitoringHeader(targetHost));

  std::optional<RouteTraces> traces;
  if (routeTracesWanted()) traces.emplace(rawTarget, targetHost, disk);
  const PingProbe probe;
  // The probing thread: it never calls anything that can block on the
  // console, a file or the disk. It hands its lines to `outputs`, which
  // serves the console and the disk writer while it waits for the next tick.
  runMonitoringLoop(
      {
          .waitForStopRequest =
              [&](MonitorWorld::TimePoint deadline) { return outputs.serveUntil(deadline); },
          .probe =
              [&](MonitorWorld::TimePoint deadline) {
                return probe.pingOnce(targetHost, deadline);
              },
          .now = TickSchedule::Clock::now,
          .localClock = localNow,
          .record = [&](const StampedProbe& logged,
                        std::string_view line) { outputs.record(logged, std::string(line)); },
          .afterProbe =
              [&](const ProbeOutcome& outcome, const LocalTime& stamp) {
                if (traces) traces->afterProbe(outcome, stamp);
              },
      },
      s);

  // A trace still running is cut short at once; its block says so.
  const bool tracesEnded = !traces || traces->stop();
  const bool outputsFinished = outputs.finish(reportText(targetHost, s));
  shutdownFinished();
  // A console or disk that never answered must not hold the process: the
  // disk writer (a process of its own on Linux) writes the rest when it can.
  if (!outputsFinished || !tracesEnded) endWithoutWaiting();
  return 0;
}
