// Route traces beside the probes: one at a time, ended at a stop or at the
// time limit, their output bounded and decoded, against a scripted tracer.
#include "run/route_tracer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrilo {
namespace {
using namespace std::chrono_literals;

// A tracer run that prints `output` and then waits for `release`, a stop or
// its deadline, whichever comes first.
struct TraceScript {
  // One line that already ends in a line feed, so the block must carry it unchanged; the bounding
  // test swaps in a far longer text without one.
  std::string output = " 1  198.51.100.1  0.098 ms\n";
  // True by default, so a run prints and exits at once. A test that needs a trace still running
  // sets it to false before start().
  std::atomic<bool> release{true};
  // Counts the runs that got past `found`, so a tracer that is not found leaves it at 0.
  std::atomic<int> started{0};
  bool found = true;

  // The returned function holds `this`, so the script must outlive the tracer. The tests declare
  // the script and the written blocks before the tracer, which is therefore destroyed first.
  RouteTracer::Run run() {
    return [this](const TraceCommand&, RouteTracer::Clock::time_point deadline,
                  const ChildRunner::OutputReader& reader, const std::atomic<bool>* cancel,
                  int* exitStatus) {
      if (!found) return ChildEnd::notStarted;
      ++started;
      reader(output);
      // A stop is looked at before the deadline, so a run to which both apply ends as cancelled.
      // The 5 ms sleep bounds how late either is noticed. With `release` true the loop is skipped
      // and neither counts.
      while (!release) {
        if (cancel->load()) return ChildEnd::cancelled;
        if (RouteTracer::Clock::now() >= deadline) return ChildEnd::timedOut;
        std::this_thread::sleep_for(5ms);
      }
      *exitStatus = 0;
      // The exit status is set on this path alone; the other ends leave the caller's value as it
      // was.
      return ChildEnd::exited;
    };
  }
};

// Collects blocks while the test thread polls count() during a trace, hence the lock around both.
struct WrittenBlocks {
  std::mutex lock;
  std::vector<RouteBlock> blocks;
  RouteTracer::Write write() {
    return [this](const RouteBlock& block) {
      const std::lock_guard<std::mutex> guard(lock);
      blocks.push_back(block);
    };
  }
  std::size_t count() {
    const std::lock_guard<std::mutex> guard(lock);
    return blocks.size();
  }
};

LocalTime localAt(int hour, int minute, int second) { return {2026, 12, 14, hour, minute, second}; }

// 07:06:05 is when the trace was asked for and becomes the block's time. The end time comes from
// the clock function given to the tracer, 07:06:07 in the first test.
TraceRequest outageRequest() {
  return {TraceReason::outage, "router.example", "198.51.100.1", "", localAt(7, 6, 5), "+08:00"};
}

// Waits up to 400 x 5 ms, about 2 s, then asks once more, so a condition met during the last sleep
// still counts.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
  return done();
}

TEST(RouteTracer, ATraceBecomesOneBlockWithWhatItFound) {
  TraceScript script;
  WrittenBlocks written;
  RouteTracer tracer(
      script.run(), written.write(), [] { return localAt(7, 6, 7); }, false);
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));
  ASSERT_TRUE(eventually([&] { return written.count() == 1; }));
  // The block can be written a moment before the tracer is free again, so this waits as well
  // instead of looking once.
  EXPECT_TRUE(eventually([&] { return !tracer.busy(); }));
  const RouteBlock& block = written.blocks[0];
  EXPECT_EQ(block.date, "2026-12-14");
  EXPECT_EQ(block.time, "07:06:05");
  EXPECT_EQ(block.utcOffset, "+08:00");
  EXPECT_EQ(block.reason, TraceReason::outage);
  EXPECT_EQ(block.target, "router.example");
  // The first command of the list is the one that ran, and the block keeps its whole text.
  EXPECT_EQ(block.command, "traceroute -n -q 1 -w 1 -m 15 198.51.100.1");
  EXPECT_EQ(block.output, script.output);
  EXPECT_EQ(block.end, TraceEnd::finished);
  EXPECT_EQ(block.endTime, "07:06:07");
}

TEST(RouteTracer, OneAtATimeAndEndedAtOnceByAStop) {
  TraceScript script;
  script.release = false;
  WrittenBlocks written;
  RouteTracer tracer(
      script.run(), written.write(), [] { return localAt(7, 6, 7); }, false);
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));
  ASSERT_TRUE(eventually([&] { return script.started == 1; }));
  EXPECT_TRUE(tracer.busy());
  // A second request during a trace is dropped, not queued: `started` is still 1 after the stop
  // below.
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));  // not taken
  const auto stopAsked = RouteTracer::Clock::now();
  tracer.stop(1s);
  // The script notices the stop within about 5 ms, so stop() must come back well before the 1 s it
  // was allowed.
  EXPECT_LT(RouteTracer::Clock::now() - stopAsked, 500ms);
  // Read without polling: the cut trace's block has to be written by the time stop() returns.
  ASSERT_EQ(written.count(), 1u);
  EXPECT_EQ(written.blocks[0].end, TraceEnd::cutAtStop);
  EXPECT_EQ(script.started, 1);
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));  // none after a stop
  // Gives a trace started by mistake the time to raise the count before it is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(script.started, 1);
}

TEST(RouteTracer, CutAtTheTimeLimitAndOutputBounded) {
  TraceScript script;
  script.release = false;
  script.output = std::string(200000, 'x');
  WrittenBlocks written;
  // With `release` false and no stop, nothing but the 100 ms limit can end this run.
  RouteTracer tracer(
      script.run(), written.write(), [] { return localAt(7, 7, 5); }, false, 100ms);
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));
  ASSERT_TRUE(eventually([&] { return written.count() == 1; }));
  EXPECT_EQ(written.blocks[0].end, TraceEnd::cutAtTimeLimit);
  // 200000 bytes without a line feed are cut to maxOutput, then one is added. The end still reads
  // cutAtTimeLimit, although the output passed its bound too.
  EXPECT_EQ(written.blocks[0].output.size(), RouteTracer::maxOutput + 1);  // and its line feed
}

TEST(RouteTracer, WithoutATracerTheBlockSaysWhichPackageBringsOne) {
  TraceScript script;
  // Whatever command is tried reports notStarted, so the block has to explain itself in its own
  // text instead of in output.
  script.found = false;
  WrittenBlocks written;
  RouteTracer tracer(
      script.run(), written.write(), [] { return localAt(7, 6, 5); }, false);
  tracer.start(outageRequest(), traceCommandsFor("198.51.100.1", false));
  ASSERT_TRUE(eventually([&] { return written.count() == 1; }));
  EXPECT_EQ(written.blocks[0].end, TraceEnd::notStarted);
  EXPECT_NE(written.blocks[0].notStarted.find("package traceroute"), std::string::npos);
}

TEST(RouteTracer, CommandsAndOutputOfEachPlatform) {
  // The address picks the switch: an IPv4 address gives -4, an IPv6 address -6.
  EXPECT_EQ(traceCommandsFor("203.0.113.7", true)[0].text(),
            "tracert -d -h 15 -w 500 -4 203.0.113.7");
  EXPECT_EQ(traceCommandsFor("2001:db8::7", true)[0].text(),
            "tracert -d -h 15 -w 500 -6 2001:db8::7");
  const auto onLinux = traceCommandsFor("203.0.113.7", false);
  // Checked with ASSERT because the next line indexes the second command.
  ASSERT_EQ(onLinux.size(), 2u);
  EXPECT_EQ(onLinux[1].text(), "tracepath -n -m 15 203.0.113.7");
  // "请求超时。" in GBK, with CRLF; a last line without its line feed.
  EXPECT_EQ(
      traceOutputText("  3     *        *        *     \xc7\xeb\xc7\xf3\xb3\xac\xca\xb1\xa1\xa3\r\n"
                      "\xb8\xfa\xd7\xd9\xcd\xea\xb3\xc9\xa1\xa3",
                      true),
      "  3     *        *        *     请求超时。\n跟踪完成。\n");
  // Line ends become plain line feeds without the GBK decoding too, and a missing last one is
  // added; empty output gains none.
  EXPECT_EQ(traceOutputText("a\r\nb", false), "a\nb\n");
  EXPECT_EQ(traceOutputText("", false), "");
}

}  // namespace
}  // namespace ombrilo
