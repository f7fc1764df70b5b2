// The child's run has a deadline, and a grandchild that keeps the pipe open
// cannot hold it. These run the shell for real, with short deadlines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/child_process.h"

namespace ombrilo {
namespace {

using namespace std::chrono_literals;
using Clock = ChildRunner::Clock;

struct ChildRun {
  ChildEnd end;
  std::string output;
  Clock::duration took;
};

ChildRun runShell(const std::string& script, Clock::duration allowed) {
  const ChildRunner runner;
  ChildRun run{};
  const auto start = Clock::now();
  run.end = runner.run("sh", {"-c", script}, start + allowed,
                       [&run](std::string_view piece) { run.output += piece; });
  run.took = Clock::now() - start;
  return run;
}

bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ChildRunner, EndsAtTheDeadlineOrWhenTheChildExits) {
  const ChildRun hanging = runShell("echo started; exec sleep 30", 300ms);
  EXPECT_EQ(hanging.end, ChildEnd::timedOut);
  EXPECT_EQ(hanging.output, "started\n");
  EXPECT_GE(hanging.took, 300ms);
  EXPECT_LT(hanging.took, 1s);
  EXPECT_TRUE(noChildLeft());

  // The grandchild holds the pipe for 30 s; the child's exit ends the run.
  const ChildRun grandchild = runShell("sleep 30 & echo time=5 ms", 5s);
  EXPECT_EQ(grandchild.end, ChildEnd::exited);
  EXPECT_EQ(grandchild.output, "time=5 ms\n");
  EXPECT_LT(grandchild.took, 1s);
  EXPECT_TRUE(noChildLeft());

  // One that floods the pipe for good cannot keep the run going either:
  // only what the pipe holds at the child's exit is read.
  const ChildRun flood = runShell("yes flood & echo time=5 ms", 5s);
  EXPECT_EQ(flood.end, ChildEnd::exited);
  EXPECT_NE(flood.output.find("time=5 ms\n"), std::string::npos);
  EXPECT_LT(flood.took, 1s);

  const ChildRun missing = [] {
    const ChildRunner runner;
    return ChildRun{runner.run("no-such-program-here", {}, Clock::now() + 1s, [](auto) {}), {}, {}};
  }();
  EXPECT_EQ(missing.end, ChildEnd::notStarted);

  const ChildRunner runner;
  int status = -1;
  EXPECT_EQ(runner.run(
                "sh", {"-c", "exit 3"}, Clock::now() + 5s, [](auto) {}, nullptr, &status),
            ChildEnd::exited);
  EXPECT_EQ(status, 3);
}

// A run asked to stop ends within a moment, the child killed and reaped,
// and what it printed before is handed on, however soon the stop came.
TEST(ChildRunner, ACancelledRunEndsAtOnce) {
  for (const auto cancelAfter : {50ms, 200ms}) {
    SCOPED_TRACE(cancelAfter.count());
    const ChildRunner runner;
    std::atomic<bool> cancel{false};
    std::string output;
    const auto start = Clock::now();
    std::thread stopper([&] {
      std::this_thread::sleep_for(cancelAfter);
      cancel = true;
    });
    const ChildEnd end = runner.run(
        "sh", {"-c", "echo started; exec sleep 30"}, start + 20s,
        [&](std::string_view piece) { output += piece; }, &cancel);
    stopper.join();
    EXPECT_EQ(end, ChildEnd::cancelled);
    EXPECT_EQ(output, "started\n");
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_TRUE(noChildLeft());
  }
}

// 100 MB of output pass through, a piece at a time, without piling up here.
TEST(ChildRunner, OutputArrivesInPieces) {
  const ChildRunner runner;
  std::size_t total = 0;
  std::size_t largest = 0;
  const ChildEnd end = runner.run("sh", {"-c", "head -c 100000000 /dev/zero"}, Clock::now() + 20s,
                                  [&](std::string_view piece) {
                                    total += piece.size();
                                    largest = std::max(largest, piece.size());
                                  });
  EXPECT_EQ(end, ChildEnd::exited);
  EXPECT_EQ(total, 100000000u);
  EXPECT_LE(largest, 65536u);
}

// A tracer runs in a group of its own, so that a terminal's Ctrl+C reaches
// only us; one that writes without end is ended at its output limit, with
// no more read than that.
TEST(ChildRunner, AGroupOfItsOwnAndAnOutputLimit) {
  const ChildRunner own({}, ChildGroup::own);
  std::string group;
  EXPECT_EQ(own.run("sh", {"-c", "cut -d' ' -f5 /proc/$$/stat"}, Clock::now() + 5s,
                    [&group](std::string_view piece) { group += piece; }),
            ChildEnd::exited);
  EXPECT_NE(group, std::to_string(::getpgrp()) + "\n");
  EXPECT_FALSE(group.empty());

  std::size_t read = 0;
  const auto start = Clock::now();
  EXPECT_EQ(
      own.run(
          "yes", {"a line a tracer might print"}, start + 20s,
          [&read](std::string_view piece) { read += piece.size(); }, nullptr, nullptr, 64 * 1024),
      ChildEnd::outputCut);
  EXPECT_EQ(read, 64u * 1024);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(noChildLeft());
}

}  // namespace
}  // namespace ombrilo
