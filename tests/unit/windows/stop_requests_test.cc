/*
 * Calls the console handler directly and reads the stop requests it queues through a timed wait.
 * Interrupts return at once, while close and log-off events queue their request and then hold the
 * calling thread until the shutdown is declared finished.
 */
#include "platform/stop_requests.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <future>

#include "platform/stop_requests-win.h"

namespace ombrilo {
namespace {

using namespace std::chrono_literals;

bool stopWithin(std::chrono::milliseconds wait) {
  return waitForStopRequest(std::chrono::steady_clock::now() + wait);
}

// One process-wide queue and one shutdown: the cases run in this order.
TEST(ConsoleEvents, InterruptsQueueOneRequestAndTerminationBlocksUntilShutdown) {
  EXPECT_FALSE(stopWithin(20ms));

  EXPECT_TRUE(handleConsoleEvent(CTRL_C_EVENT));
  EXPECT_TRUE(handleConsoleEvent(CTRL_BREAK_EVENT));  // finds the slot taken: dropped
  EXPECT_TRUE(stopWithin(0ms));
  EXPECT_FALSE(stopWithin(20ms));
  EXPECT_FALSE(handleConsoleEvent(12345));

  // The handler blocks here, so it needs a thread of its own; without shutdownFinished() below,
  // the future's destructor would wait for it forever.
  auto closing =
      std::async(std::launch::async, [] { return handleConsoleEvent(CTRL_CLOSE_EVENT); });
  EXPECT_TRUE(stopWithin(5s));
  EXPECT_EQ(closing.wait_for(300ms), std::future_status::timeout) << "returned before the shutdown";
  auto loggingOff =
      std::async(std::launch::async, [] { return handleConsoleEvent(CTRL_LOGOFF_EVENT); });
  EXPECT_EQ(loggingOff.wait_for(100ms), std::future_status::timeout);

  shutdownFinished();
  ASSERT_EQ(closing.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(closing.get());
  EXPECT_TRUE(loggingOff.get());
  EXPECT_TRUE(handleConsoleEvent(CTRL_SHUTDOWN_EVENT));  // after the shutdown: returns at once
}

TEST(ConsoleEvents, WaitEndsNotBeforeTheDeadline) {
  // Takes any request an earlier case left queued, which would otherwise end the timed wait below
  // before its deadline.
  while (stopWithin(0ms)) {
  }
  const auto deadline = std::chrono::steady_clock::now() + 120ms;
  EXPECT_FALSE(waitForStopRequest(deadline));
  EXPECT_GE(std::chrono::steady_clock::now(), deadline);
}

}  // namespace
}  // namespace ombrilo
