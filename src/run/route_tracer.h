#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/local_time.h"
#include "platform/child_process.h"
#include "records/route_log.h"

namespace ombrilo {

/// One way to trace a route: the program, found by the same rules as ping,
/// and its arguments.
struct TraceCommand {
  std::string program;
  std::vector<std::string> arguments;
  std::string text() const;  // as the route file shows it
  bool operator==(const TraceCommand&) const = default;
};

/// The commands that may trace `address`, to be tried in turn until one
/// starts: tracert with -4 or -6 on Windows; traceroute, then tracepath, on
/// Linux. At most 15 hops; no names looked up.
std::vector<TraceCommand> traceCommandsFor(std::string_view address, bool windows);
/// The same for this platform (implemented per platform).
std::vector<TraceCommand> traceCommands(std::string_view address);
/// Whether this platform's tracer writes in the console code page (GBK).
bool traceOutputInGbk();

/// A tracer's output as the route file holds it: UTF-8 with LF line ends,
/// decoded from the console code page (GBK) where the tracer writes in it.
std::string traceOutputText(std::string_view raw, bool fromGbk);

/// What a trace is for, and when it began.
struct TraceRequest {
  TraceReason reason = TraceReason::baseline;
  std::string target;           // as typed
  std::string address;          // empty: none known yet, and no trace
  std::string answeredAddress;  // the target last answered from, when not `address`
  LocalTime startedAt;
  std::string utcOffset;  // "+08:00"
};

/// Takes route traces beside the probes, one at a time, each on a thread of
/// its own, and hands each one's block to `write` when it ends: finished,
/// cut at the time limit, cut at a stop request, cut at `maxOutput` bytes of
/// output (`run` ends the tracer there), or not started. A request without
/// an address writes a block that says so: nothing of the route file is
/// written on the caller's thread.
class RouteTracer {
 public:
  using Clock = std::chrono::steady_clock;
  /// Runs one command as `ChildRunner::run` does.
  using Run = std::function<ChildEnd(const TraceCommand&, Clock::time_point deadline,
                                     const ChildRunner::OutputReader&,
                                     const std::atomic<bool>* cancel, int* exitStatus)>;
  using Write = std::function<void(const RouteBlock&)>;

  RouteTracer(Run run, Write write, std::function<LocalTime()> clock, bool outputInGbk,
              Clock::duration limit = std::chrono::seconds(60));
  ~RouteTracer();
  RouteTracer(const RouteTracer&) = delete;
  RouteTracer& operator=(const RouteTracer&) = delete;

  bool busy() const;
  /// Starts a trace trying `commands` in turn, unless one is running.
  void start(TraceRequest request, std::vector<TraceCommand> commands);
  /// Ends a running trace at once, and waits up to `patience` for its block
  /// to be written; a disk that does not answer is not waited for longer.
  /// False if the trace's thread was left running then.
  bool stop(Clock::duration patience);

  static constexpr std::size_t maxOutput = maxTraceOutput;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace ombrilo
