/*
 * Checks the argument list built for a ping of one target, and how captured ping output becomes a
 * success flag and a latency.
 */
#include "probe/ping_command.h"

#include <gtest/gtest.h>

#include "probe/ping_probe.h"

namespace ombrilo {
namespace {

TEST(PingCommand, WindowsOptionsAndNoTargetThatLooksLikeAnOption) {
  const auto command = pingCommand("host name");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->arguments, (std::vector<std::string>{"-n", "1", "-w", "1500", "host name"}));
  EXPECT_FALSE(pingCommand("-t"));
  EXPECT_TRUE(pingCommand(""));
}

TEST(Outcome, ChineseWindowsReply) {
  // "来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128" in GBK
  const std::string reply =
      "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xd7\xd6\xbd\xda=32 "
      "\xca\xb1\xbc\xe4<1ms TTL=128";
  const ProbeOutcome outcome = outcomeFromOutput(reply);
  EXPECT_TRUE(outcome.isSuccess);
  // The reply holds "<1ms" and the figure after the sign is taken, so a sub-millisecond answer
  // counts as 1, not 0.
  EXPECT_EQ(outcome.latency, 1);
  EXPECT_FALSE(outcomeFromOutput("Request timed out.").isSuccess);
}

}  // namespace
}  // namespace ombrilo
