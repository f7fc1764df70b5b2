// The monitoring loop on a simulated clock: a scripted probe that may hang,
// a process that may be held up, and a stop request at a chosen moment.
#include "run/monitor_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "unit/working_directory.h"

namespace ombrilo {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TimePoint = MonitorWorld::TimePoint;
using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds hangs{-1};

struct Step {
  Milliseconds probeTakes;         // `hangs`: until it is ended
  Milliseconds heldUpAfter = 0ms;  // the whole process stopped (SIGSTOP, sleep)
};

struct LoopRun {
  std::vector<long> starts;     // ms after the start
  std::vector<long> deadlines;  // ms after the start
  std::string console;
  std::string csv;
  stats counts;
  long stoppedAt = 0;
};

class SimulatedMonitor {
 public:
  // Runs the loop over `steps`; the stop request comes at `stopAt` (ms).
  LoopRun run(const std::vector<Step>& steps, long stopAt) {
    LoopRun result;
    std::size_t next = 0;
    const TimePoint start{};
    TimePoint now = start;
    const auto ms = [&](TimePoint t) { return static_cast<long>((t - start) / 1ms); };
    const TimePoint stop = start + Milliseconds(stopAt);
    const auto local = [&] {
      const long seconds = ms(now) / 1000;
      return LocalTime{
          2026, 12, 14, 10, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60)};
    };
    csvLogger logger("127.0.0.1", local, [&](std::string_view text) { result.console += text; });
    const MonitorWorld world{
        .waitForStopRequest =
            [&](TimePoint deadline) {
              if (stop <= std::max(now, deadline)) {
                now = std::max(now, stop);
                return true;
              }
              now = std::max(now, deadline);
              return false;
            },
        .probe =
            [&](TimePoint deadline) {
              result.starts.push_back(ms(now));
              result.deadlines.push_back(ms(deadline));
              const Step step = next < steps.size() ? steps[next++] : Step{10ms};
              const bool ends = step.probeTakes != hangs && now + step.probeTakes < deadline;
              now = ends ? now + step.probeTakes : deadline;
              ProbeOutcome outcome = ends ? ProbeOutcome{true, 23} : ProbeOutcome{};
              now += step.heldUpAfter;
              return outcome;
            },
        .now = [&] { return now; },
        .localClock = local,
        .record =
            [&](const StampedProbe& probe, std::string_view line) {
              logger.write(probe);
              result.console += line;
            },
    };
    runMonitoringLoop(world, result.counts);
    logger.close();
    result.stoppedAt = ms(now);
    std::ifstream file("log/ping_127_0_0_1_2026_12_14.csv", std::ios::binary);
    result.csv.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return result;
  }

 private:
  WorkingDirectory directory_;
};

int count(std::string_view text, std::string_view needle) {
  int n = 0;
  for (auto pos = text.find(needle); pos != std::string_view::npos;
       pos = text.find(needle, pos + 1))
    ++n;
  return n;
}

// A hanging ping is ended at the next grid point and counts as lost; the
// next probe starts at once, on the grid.
TEST(MonitorLoop, AHangingProbeIsLostAtTheNextTick) {
  SimulatedMonitor monitor;
  const LoopRun run = monitor.run({{10ms}, {hangs}, {hangs}, {4000ms}, {10ms}}, 16'000);
  EXPECT_EQ(run.starts, (std::vector<long>{3000, 6000, 9000, 12000, 15000}));
  EXPECT_EQ(run.deadlines, (std::vector<long>{6000, 9000, 12000, 15000, 18000}));
  EXPECT_EQ(run.counts.sent, 5);
  EXPECT_EQ(run.counts.received, 2);
  EXPECT_EQ(count(run.console, "FAIL / 超时 ❌\n"), 3);
  EXPECT_EQ(run.csv,
            "Timestamp,Latency_ms\n10:00:03,23.00\n10:00:09,-1.00\n10:00:12,-1.00\n"
            "10:00:15,-1.00\n10:00:15,23.00\n");
}

// A stop request during a probe lets it finish (here: hang until its
// deadline at the latest); the loop returns as soon as it has.
TEST(MonitorLoop, AStopRequestIsTakenRightAfterTheProbe) {
  struct Case {
    Milliseconds probeTakes;
    long stopAt;
    long stoppedAt;
  };
  for (const Case c : {Case{hangs, 4000, 6000}, Case{500ms, 3100, 3500}, Case{10ms, 1000, 1000}}) {
    SimulatedMonitor monitor;
    const LoopRun run = monitor.run({{c.probeTakes}}, c.stopAt);
    EXPECT_EQ(run.stoppedAt, c.stoppedAt) << c.stopAt;
  }
}

// Held up as a whole (SIGSTOP, a machine asleep): one waiting tick runs at
// once, the missed ones are dropped, and the grid holds afterwards.
TEST(MonitorLoop, AfterAHoldUpOneTickRunsAtOnceThenTheGrid) {
  SimulatedMonitor monitor;
  const LoopRun run = monitor.run({{10ms, 10'000ms}, {10ms}, {10ms}}, 19'000);
  EXPECT_EQ(run.starts, (std::vector<long>{3000, 13'010, 15'000, 18'000}));
  EXPECT_EQ(run.counts.sent, 4);
}

}  // namespace
}  // namespace ombrilo
