// Stop requests: before and after they are subscribed, while idle, during a
// probe, and in storms during the final pause.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {

class StopWhileIdle : public ::testing::TestWithParam<int> {};

TEST_P(StopWhileIdle, PrintsTheReportAndExitsWithZero) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS"));
  session.signal(GetParam());
  ASSERT_TRUE(session.waitFor("Sent=1, Recv=1, Loss=0.0%"));
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopWhileIdle, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

TEST(Stop, BeforeSubscriptionEndsTheProcessTheDefaultWay) {
  Scratch scratch;
  MonitorSession session(scratch, {.standardInput = "", .holdInputOpen = true});
  ASSERT_TRUE(session.waitFor("): "));
  session.signal(SIGINT);
  const int status = session.waitForExit();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  EXPECT_EQ(session.output().find("STATISTICS"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch.work() / "log"));
}

// The ping sleeps 1 s: long enough for the request to come while it runs,
// short enough to end well before its 3 s deadline on a loaded machine.
TEST(Stop, DuringAProbeLetsThatProbeFinishFirst) {
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_DELAY_MS=1000"}});
  ASSERT_TRUE(scratch.waitForRecords(1));
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(withoutStamps(session.output()).find("[T] PASS: 23ms\n\n\n====="), std::string::npos)
      << session.output();
  EXPECT_NE(session.output().find("Sent=1, Recv=1"), std::string::npos);
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_EQ(occurrences(*csv, ",23.00\n"), 1);
}

TEST(Stop, InterruptToTheProcessGroupEndsAHangingPingAsAFailure) {
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_HANG=1"}});
  ASSERT_TRUE(scratch.waitForRecords(1));
  session.signalGroup(SIGINT);  // what Ctrl+C at the terminal does
  // The ping got it too and ended at once, long before its deadline.
  ASSERT_TRUE(session.waitForReport(2s));
  EXPECT_EQ(occurrences(session.output(), "FAIL / 超时 ❌\n"), 1);
  EXPECT_EQ(occurrences(session.output(), "STATISTICS"), 1);
  EXPECT_NE(session.output().find("Sent=1, Recv=0, Loss=100.0%"), std::string::npos);
  EXPECT_EQ(occurrences(*readFile(onlyLogFile(scratch)), ",-1.00\n"), 1);
}

// Started by nohup: the closing of the terminal does not stop it.
TEST(Stop, HangupInheritedAsIgnoredStaysIgnored) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .startWithSignalsIgnored = true});
  ASSERT_TRUE(session.waitForStopSubscription(false));
  session.signal(SIGHUP);
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(session.output().find("Sent=1, Recv=1"), std::string::npos);
}

TEST(Stop, StormsDuringAProbeAndThePauseGiveOneReportAndAFullPause) {
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_DELAY_MS=1000"}});
  ASSERT_TRUE(scratch.waitForRecords(1));
  const int kinds[] = {SIGINT, SIGTERM, SIGHUP};
  for (int i = 0; i < 10000; ++i) session.signal(kinds[i % 3]);
  ASSERT_TRUE(session.waitFor("Done. 5s exiting...\n"));
  const auto reportShown = session.lastOutputAt();
  for (int i = 0; i < 10000; ++i) session.signal(kinds[i % 3]);
  const int status = session.waitForExit();
  EXPECT_TRUE(exitedWithZero(status));
  EXPECT_GE(std::chrono::steady_clock::now() - reportShown, 4900ms);
  EXPECT_EQ(occurrences(session.output(), "STATISTICS"), 1);
  EXPECT_EQ(occurrences(session.output(), "PASS: 23ms"), 1);
}

}  // namespace
}  // namespace ombrilo::testing
