/*
 * Runs a route trace on a thread of its own and hands the result to `write` as one block. `start`
 * launches the thread, which tries the commands in order until one starts, then tidies the output;
 * a block is written even when none started. The state both sides need sits behind a shared_ptr,
 * so a thread that `stop` gave up on still has it.
 */
#include "run/route_tracer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "common/text_format.h"
#include "probe/gbk_to_utf8.h"

namespace ombrilo {

std::string TraceCommand::text() const {
  std::string text = program;
  for (const std::string& argument : arguments) text += " " + argument;
  return text;
}

std::vector<TraceCommand> traceCommandsFor(std::string_view address, bool windows) {
  const std::string to(address);
  if (windows) {
    // A colon is found in IPv6 literals but not in IPv4 ones, so it picks the family flag.
    const bool ipv6 = address.find(':') != std::string_view::npos;
    return {{"tracert", {"-d", "-h", "15", "-w", "500", ipv6 ? "-6" : "-4", to}}};
  }
  return {{"traceroute", {"-n", "-q", "1", "-w", "1", "-m", "15", to}},
          {"tracepath", {"-n", "-m", "15", to}}};
}

std::string traceOutputText(std::string_view raw, bool fromGbk) {
  const std::string decoded = fromGbk ? GbkToUtf8(raw) : std::string(raw);
  std::string text;
  text.reserve(decoded.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // "\r\n" gives one line end and a lone "\r" becomes one too: "a\r\nb\rc" turns into "a\nb\nc",
    // and the check after the loop ends the last line.
    if (decoded[i] == '\r') {
      if (i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
      text.push_back('\n');
    } else {
      text.push_back(decoded[i]);
    }
  }
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  // Outside input: what is stored is valid UTF-8 without control characters.
  return storableText(text);
}

// What the tracer and its thread share: the thread may outlive the tracer
// when a stop does not wait for a disk that does not answer.
struct RouteTracer::Shared {
  Run run;
  Write write;
  std::function<LocalTime()> clock;
  bool outputInGbk;
  Clock::duration limit;
  // Set by `stop` and never cleared, so a stopped tracer starts no further trace.
  std::atomic<bool> cancel{false};
  std::mutex lock;
  std::condition_variable done;
  // Read and written under `lock`; true from `start` until the block has been handed to `write`.
  bool running = false;
  std::thread thread;

  void trace(const TraceRequest& request, const std::vector<TraceCommand>& commands) {
    RouteBlock block;
    block.date = isoDateOf(request.startedAt);
    block.time = timeOfDay(request.startedAt);
    block.utcOffset = request.utcOffset;
    block.reason = request.reason;
    block.target = request.target;
    block.address = request.address;
    block.answeredAddress = request.answeredAddress;
    block.end = TraceEnd::notStarted;
    block.notStarted = request.address.empty() ? "no address known yet (ping has not answered)"
                                               : "no route tracer found";
    std::string raw;
    for (const TraceCommand& command : commands) {
      block.command = command.text();
      int status = -1;
      const ChildEnd end = run(
          command, Clock::now() + limit,
          [&raw](std::string_view piece) {
            // Cuts each piece to the room left: with 10 bytes left, a 30-byte piece adds its first
            // 10, and a full buffer takes nothing more.
            raw.append(piece.substr(0, maxOutput - std::min(maxOutput, raw.size())));
          },
          &cancel, &status);
      // Only a command that did not start leads to the next one; a trace that ran but failed or
      // was cut short still ends the search.
      if (end == ChildEnd::notStarted) continue;
      block.end = end == ChildEnd::exited      ? TraceEnd::finished
                  : end == ChildEnd::cancelled ? TraceEnd::cutAtStop
                  : end == ChildEnd::outputCut ? TraceEnd::cutAtOutputBound
                                               : TraceEnd::cutAtTimeLimit;
      block.exitStatus = status;
      block.notStarted.clear();
      break;
    }
    // The loop left the last command tried in the block, so the first one is put back beside a
    // text that names both.
    if (block.end == TraceEnd::notStarted && commands.size() > 1) {
      block.command = commands.front().text();
      block.notStarted =
          "neither traceroute (package traceroute) nor tracepath (package "
          "iputils-tracepath) was found";
    }
    block.output = traceOutputText(raw, outputInGbk);
    block.endTime = timeOfDay(clock());
    // Written before `running` is cleared, so a `stop` that sees the trace ended knows its block
    // was handed over.
    write(block);
    const std::lock_guard<std::mutex> guard(lock);
    running = false;
    done.notify_all();
  }
};

RouteTracer::RouteTracer(Run run, Write write, std::function<LocalTime()> clock, bool outputInGbk,
                         Clock::duration limit)
    : shared_(std::make_shared<Shared>()) {
  shared_->run = std::move(run);
  shared_->write = std::move(write);
  shared_->clock = std::move(clock);
  shared_->outputInGbk = outputInGbk;
  shared_->limit = limit;
}

RouteTracer::~RouteTracer() { stop(std::chrono::seconds(1)); }

bool RouteTracer::busy() const {
  const std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->running;
}

void RouteTracer::start(TraceRequest request, std::vector<TraceCommand> commands) {
  std::unique_lock<std::mutex> guard(shared_->lock);
  if (shared_->running || shared_->cancel) return;
  shared_->running = true;
  // An ended thread stays joinable, and assigning over a joinable std::thread terminates the
  // process, so it is moved out and joined first.
  std::thread finished = std::move(shared_->thread);
  guard.unlock();
  if (finished.joinable()) finished.join();  // it ended: only its last steps are left
  // This assignment is made without the lock, so `start` and `stop` must be called from the same
  // thread.
  shared_->thread =
      std::thread([shared = shared_, request = std::move(request), commands = std::move(commands)] {
        shared->trace(request, commands);
      });
}

bool RouteTracer::stop(Clock::duration patience) {
  shared_->cancel = true;
  std::unique_lock<std::mutex> guard(shared_->lock);
  const bool ended = shared_->done.wait_for(guard, patience, [this] { return !shared_->running; });
  std::thread thread = std::move(shared_->thread);
  guard.unlock();
  // With no trace ever started, or on a second call such as the destructor's after an explicit
  // stop, there is no thread left to join or detach.
  if (!thread.joinable()) return true;
  if (ended) {
    thread.join();
  } else {
    thread.detach();  // it holds what it needs; the process ends without it
  }
  return ended;
}

}  // namespace ombrilo
