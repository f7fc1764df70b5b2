// The system's iputils ping, only against loopback addresses, inside the
// namespace that support/with_loopback_namespace.sh makes.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {

class RealPing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("OMBRILO_LOOPBACK_NAMESPACE") == nullptr) {
      GTEST_SKIP() << "run through support/with_loopback_namespace.sh";
    }
  }
  std::string searchPath = "/usr/bin:/bin";
};

TEST_F(RealPing, LoopbackAnswers) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .searchPath = searchPath});
  // A pass and a failure both start with a stamp, so a lost reply shows up in the checks below
  // instead of as a timeout here.
  ASSERT_TRUE(session.waitFor("\n[", 1)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(withoutStamps(session.output()).find("[T] FAIL"), std::string::npos)
      << session.output();
  EXPECT_NE(session.output().find("Sent=1, Recv=1, Loss=0.0%"), std::string::npos)
      << session.output();
}

TEST_F(RealPing, DroppedEchoRequestsFailAfterTheReplyTimeout) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.2"}, .searchPath = searchPath});
  ASSERT_TRUE(session.waitFor("----\n"));
  // Counted from the header, a timed-out reply is due after 3 + 1.5 = 4.5 s. The 4000 ms bound
  // leaves 0.5 s of slack, yet catches a ping that fails right at the tick.
  const auto headerShown = session.lastOutputAt();
  ASSERT_TRUE(session.waitFor("FAIL / 超时 ❌\n", 1, 10s)) << session.output();
  // The tick comes at 3 s and ping waits 1.5 s for the reply.
  EXPECT_GE(session.lastOutputAt() - headerShown, 4000ms);
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(session.output().find("Sent=1, Recv=0, Loss=100.0%"), std::string::npos);
}

}  // namespace
}  // namespace ombrilo::testing
