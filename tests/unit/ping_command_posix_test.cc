/*
 * Checks the command line and environment built for one ping, then how the text such a run prints
 * becomes a ProbeOutcome with success, whole milliseconds and the address tried.
 */
#include <gtest/gtest.h>

#include "probe/ping_command.h"
#include "probe/ping_probe.h"

namespace ombrilo {
namespace {

TEST(PingCommand, IputilsWithTheTargetAfterDoubleDash) {
  const auto command = pingCommand("-t");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->program, "ping");
  // Without "--" ping would read the target "-t" as an option.
  EXPECT_EQ(command->arguments, (std::vector<std::string>{"-c", "1", "-W", "1.5", "--", "-t"}));
  EXPECT_EQ(pingEnvironment(), std::vector<std::string>{"LC_ALL=C"});
}

TEST(Outcome, SuccessOnlyWithATimeField) {
  const ProbeOutcome answered = outcomeFromOutput("\xc0\xb4\xd7\xd4 time=12.9 ms");
  EXPECT_TRUE(answered.isSuccess);
  // The fraction is cut off, not rounded: 12.9 gives 12.
  EXPECT_EQ(answered.latency, 12);
  const ProbeOutcome silent = outcomeFromOutput("");
  EXPECT_FALSE(silent.isSuccess);
  // A latency of 0 also goes with failure, so callers must look at isSuccess.
  EXPECT_EQ(silent.latency, 0);
  // A failing ping names the address it tried: where a moved host name is traced.
  const ProbeOutcome failed = outcomeFromOutput(
      "PING host.example (203.0.113.9) 56(84) bytes of data.\n\n--- host.example "
      "ping statistics ---\n1 packets transmitted, 0 received, 100% packet loss\n");
  EXPECT_FALSE(failed.isSuccess);
  EXPECT_EQ(failed.latency, 0);
  EXPECT_EQ(failed.address, "203.0.113.9");
}

TEST(Outcome, LongGbkOutputBeforeTheTime) {
  EXPECT_EQ(outcomeFromOutput(std::string(1u << 20, '\xB0') + "time=5 ms").latency, 5);
}

}  // namespace
}  // namespace ombrilo
