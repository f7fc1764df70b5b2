#include "run/tick_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrilo {
namespace {

using namespace std::chrono_literals;
using Clock = TickSchedule::Clock;

// Runs the loop on a simulated clock: each probe lasts the given time.
// Returns when each probe started, in milliseconds after the start.
std::vector<long> probeStarts(const std::vector<std::chrono::milliseconds>& probeDurations) {
  const Clock::time_point start{};
  TickSchedule ticker(start, probeInterval);
  Clock::time_point now = start;
  std::vector<long> starts;
  for (const auto duration : probeDurations) {
    now = std::max(now, ticker.nextTick());  // waiting ends at the tick, or at once if one is due
    ticker.takeTick(now);
    starts.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()));
    now += duration;
  }
  return starts;
}

TEST(TickSchedule, ProbesKeepToTheGridWithoutDrift) {
  const std::vector<std::chrono::milliseconds> quick(1000, 7ms);
  const auto starts = probeStarts(quick);
  for (std::size_t k = 0; k < starts.size(); ++k)
    EXPECT_EQ(starts[k], 3000 * static_cast<long>(k + 1));
}

TEST(TickSchedule, ASlowProbeGetsOneImmediateTickThenTheGridAgain) {
  EXPECT_EQ(probeStarts({7000ms, 10ms, 10ms}), (std::vector<long>{3000, 10000, 12000}));
  EXPECT_EQ(probeStarts({3000ms, 10ms}), (std::vector<long>{3000, 6000}));
  EXPECT_EQ(probeStarts({2999ms, 10ms}), (std::vector<long>{3000, 6000}));
  EXPECT_EQ(probeStarts({3001ms, 3001ms, 10ms}), (std::vector<long>{3000, 6001, 9002}));
}

TEST(TickSchedule, ALateWakeUpDoesNotShiftTheGrid) {
  TickSchedule ticker(Clock::time_point{}, probeInterval);
  ticker.takeTick(Clock::time_point{} + 3020ms);
  EXPECT_EQ(ticker.nextTick(), Clock::time_point{} + 6s);
}

}  // namespace
}  // namespace ombrilo
