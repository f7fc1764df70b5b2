// Route traces taken by the monitor, against a fake traceroute first on PATH
// (the scratch "bin"): a baseline at the first answer, an outage trace at the
// second loss in a row, each one block in the day's route file; a trace still
// running when a stop comes is cut at once. The console shows nothing of them.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "integration/monitor_session.h"
#include "records/route_log.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;

void writeTracer(const Scratch& scratch, const std::string& body) {
  const fs::path tracer = scratch.bin() / "traceroute";
  std::ofstream(tracer) << "#!/bin/sh\n" << body;
  fs::permissions(tracer, fs::perms::owner_all);
}

std::vector<RouteBlock> routeBlocks(const Scratch& scratch, std::size_t& unread) {
  for (const auto& entry : fs::directory_iterator(scratch.work() / "log")) {
    if (entry.path().filename().string().starts_with("route_127_0_0_1_")) {
      return parseRouteFile(*readFile(entry.path()), unread);
    }
  }
  return {};
}

constexpr const char* answer = "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=23 ms\n";
constexpr const char* timeout = "From 127.0.0.1 icmp_seq=1 Destination Host Unreachable\n";

TEST(RouteTraces, ABaselineAndAnOutageTraceEachInOneBlock) {
  Scratch scratch;
  writeTracer(scratch, "echo \"traceroute to $8 ($8), 15 hops max\"\necho \" 1  $8  0.05 ms\"\n");
  const fs::path reply = scratch.writeFile("reply", answer);
  MonitorSession session(
      scratch, {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_REPLY=" + reply.string()}});
  ASSERT_TRUE(session.waitFor("PASS", 1));
  scratch.writeFile("reply", timeout);
  ASSERT_TRUE(session.waitFor("FAIL", 2, 20s));
  std::this_thread::sleep_for(500ms);  // the outage trace ends at once
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(session.output().find("trace"), std::string::npos) << session.output();

  std::size_t unread = 0;
  const std::vector<RouteBlock> blocks = routeBlocks(scratch, unread);
  EXPECT_EQ(unread, 0u);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].reason, TraceReason::baseline);
  EXPECT_EQ(blocks[1].reason, TraceReason::outage);
  for (const RouteBlock& block : blocks) {
    EXPECT_EQ(block.target, "127.0.0.1");
    EXPECT_EQ(block.address, "127.0.0.1");
    EXPECT_EQ(block.command, "traceroute -n -q 1 -w 1 -m 15 127.0.0.1");
    EXPECT_EQ(block.output,
              "traceroute to 127.0.0.1 (127.0.0.1), 15 hops max\n 1  127.0.0.1  0.05 ms\n");
    EXPECT_EQ(block.end, TraceEnd::finished);
    EXPECT_EQ(block.utcOffset.size(), 6u);
  }
}

TEST(RouteTraces, ATraceStillRunningIsCutAtTheStop) {
  Scratch scratch;
  writeTracer(scratch, "echo \" 1  $8  0.05 ms\"\nexec /bin/sleep 30\n");
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS", 1));
  std::this_thread::sleep_for(300ms);
  session.signal(SIGTERM);
  // The report comes at once: the trace holds nothing up.
  ASSERT_TRUE(session.waitFor("STATISTICS", 1, 2s)) << session.output();
  ASSERT_TRUE(session.waitForReport());
  std::size_t unread = 0;
  const std::vector<RouteBlock> blocks = routeBlocks(scratch, unread);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].end, TraceEnd::cutAtStop);
  EXPECT_EQ(blocks[0].output, " 1  127.0.0.1  0.05 ms\n");
}

TEST(RouteTraces, OffWhenAskedAndANoteWithoutATracer) {
  Scratch scratch;
  {
    MonitorSession session(
        scratch, {.arguments = {"127.0.0.1"}, .environment = {"OMBRILO_ROUTE_TRACE=off"}});
    ASSERT_TRUE(session.waitFor("PASS", 1));
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitForReport());
  }
  std::size_t unread = 0;
  EXPECT_TRUE(routeBlocks(scratch, unread).empty());

  // No traceroute or tracepath in the scratch "bin", the only place searched.
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS", 1));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  const std::vector<RouteBlock> blocks = routeBlocks(scratch, unread);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].end, TraceEnd::notStarted);
  EXPECT_NE(blocks[0].notStarted.find("package iputils-tracepath"), std::string::npos);
}

// Tracer output is outside input: what the route file keeps is valid UTF-8
// without control characters, and a tracer that never stops printing is
// ended at the output bound.
TEST(RouteTraces, OutsideBytesAreStoredSafelyAndAnEndlessTracerIsEnded) {
  const auto blockOf = [](const std::string& tracer) {
    Scratch scratch;
    writeTracer(scratch, tracer);
    MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
    EXPECT_TRUE(session.waitFor("PASS", 2));
    session.signal(SIGINT);
    EXPECT_TRUE(session.waitForReport());
    std::size_t unread = 0;
    const std::vector<RouteBlock> blocks = routeBlocks(scratch, unread);
    EXPECT_EQ(unread, 0u);
    return blocks.empty() ? RouteBlock{} : blocks.front();
  };
  const RouteBlock raw =
      blockOf("printf ' 1  %s\\000\\033[31m\\007\\377\\302\\205\\t0.05 ms\\n' $8\n");
  EXPECT_EQ(raw.end, TraceEnd::finished);
  EXPECT_EQ(raw.output, " 1  127.0.0.1\\x00\\x1B[31m\\x07\xEF\xBF\xBD\xEF\xBF\xBD\t0.05 ms\n");

  // Shell built-ins only: the scratch "bin" is all of PATH.
  const RouteBlock endless = blockOf("while :; do echo \" 1  $8  0.05 ms\"; done\n");
  EXPECT_EQ(endless.end, TraceEnd::cutAtOutputBound);
  EXPECT_LE(endless.output.size(), maxTraceOutput + 1);  // and the line feed it was cut before
  EXPECT_GT(endless.output.size(), maxTraceOutput / 2);
}

}  // namespace
}  // namespace ombrilo::testing
