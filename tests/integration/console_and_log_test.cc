// The monitor end to end against the fake ping: console bytes, CSV contents,
// target selection and the log file's failure line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {

constexpr std::string_view banner =
    "====================================================\n"
    "    Ombrilo - Tessaline\n"
    "    v1.7.0 | Auto-Date-Rolling | No-Admin\n"
    "====================================================\n";
constexpr std::string_view prompt =
    "Input Target (Default 223.5.5.5):\n监控目标 (回车默认 223.5.5.5): ";

std::string header(std::string_view target) {
  return "\n>>> Monitoring: " + std::string(target) +
         "\n>>> Press Ctrl+C to Stop. \n----------------------------------------------------\n";
}

std::string report(std::string_view target, std::string_view packets, std::string_view latency) {
  std::string text = "\n\n================ STATISTICS / 统计报告 ===============\nTarget / 目标: ";
  text.append(target).append("\nPackets / 数据包: ").append(packets).append("\n");
  if (!latency.empty()) text.append("Latency / 延迟: ").append(latency).append("\n");
  return text + "====================================================\nDone. 5s exiting...\n";
}

TEST(Session, TwoProbesThenInterruptGiveExactConsoleAndCsv) {
  Scratch scratch;
  // Started the way a shell starts a background job, with SIGINT ignored: the
  // monitor must still take it, and hand ping a clean signal state.
  MonitorSession session(scratch, {.arguments = {"https://127.0.0.1/status?x=1", "ignored"},
                                   .startWithSignalsIgnored = true});
  ASSERT_TRUE(session.waitFor("PASS", 2));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitFor("Done. 5s exiting...\n"));
  const auto reportShown = session.lastOutputAt();
  const int status = session.waitForExit();
  const auto pause = std::chrono::steady_clock::now() - reportShown;

  EXPECT_TRUE(exitedWithZero(status));
  EXPECT_EQ(withoutStamps(session.output()),
            std::string(banner) + header("127.0.0.1") + "[T] PASS: 23ms\n[T] PASS: 23ms\n" +
                report("127.0.0.1", "Sent=2, Recv=2, Loss=0.0%", "Min=23ms, Max=23ms, Avg=23.0ms"));
  EXPECT_GE(pause, 4900ms);
  EXPECT_LT(pause, 7000ms);
  EXPECT_EQ(session.errors(), "");
  EXPECT_EQ(session.othersInGroup(), "") << "its disk writer ends with it";

  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_EQ(withoutTimes(*csv), "Timestamp,Latency_ms\nT,23.00\nT,23.00\n");
  EXPECT_EQ(onlyLogFile(scratch).filename(), todaysLogName());

  const auto records = scratch.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(recordedArguments(records[0]),
            (std::vector<std::string>{"-c", "1", "-W", "1.5", "--", "127.0.0.1"}));
  EXPECT_EQ(recordField(records[0], "lc_all"), "C");
  EXPECT_EQ(recordField(records[0], "fds"), "0,1,2") << "the child inherits only stdio";
  // Signals 1-31 only: the C library keeps signals 32 and 33 for itself.
  const auto standardSignals = [&](std::string_view field) {
    return std::stoull(recordField(records[0], field), nullptr, 16) & 0x7FFFFFFFu;
  };
  EXPECT_EQ(standardSignals("sigblk"), 0u);
  EXPECT_EQ(standardSignals("sigign"), 0u);
}

struct PromptCase {
  const char* name;
  std::string standardInput;
  std::string expectedTarget;
};

class Prompt : public ::testing::TestWithParam<PromptCase> {};

// Stopped before the first tick: no probe, no "log" directory.
TEST_P(Prompt, AnswerSelectsTheTarget) {
  Scratch scratch;
  MonitorSession session(scratch, {.standardInput = GetParam().standardInput});
  ASSERT_TRUE(session.waitFor("----\n"));
  ASSERT_TRUE(session.waitForStopSubscription());
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForReport());
  const std::string& target = GetParam().expectedTarget;
  EXPECT_EQ(session.output(), std::string(banner) + std::string(prompt) + header(target) +
                                  report(target, "Sent=0, Recv=0, Loss=100.0%", ""));
  EXPECT_FALSE(std::filesystem::exists(scratch.work() / "log"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Prompt,
    ::testing::Values(PromptCase{"Blanks", " \t\u3000\u00a0 \r\n", "223.5.5.5"},
                      PromptCase{"EndOfInput", "", "223.5.5.5"},
                      PromptCase{"UrlWithPath", "  http://https://router.test/a/b \r\nnext\n",
                                 "router.test"},
                      PromptCase{"OverlongLine", std::string(70000, 'x') + "\n", "223.5.5.5"},
                      PromptCase{"LeadingSlash", "/path\n", ""}),
    [](const auto& row) { return row.param.name; });

// A NUL byte cannot be passed in an argument or a path: such a target never
// reaches ping, and no shorter path is opened in its place.
TEST(PromptAnswer, WithANulByteFailsEveryProbe) {
  Scratch scratch;
  MonitorSession session(scratch, {.standardInput = std::string("a\0b\n", 4)});
  ASSERT_TRUE(session.waitFor("FAIL / 超时 ❌\n"));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_TRUE(scratch.records().empty());
  EXPECT_NE(withoutStamps(session.output()).find(": Invalid argument\n"), std::string::npos)
      << withoutStamps(session.output());
  EXPECT_TRUE(std::filesystem::is_empty(scratch.work() / "log"));
}

struct ReplyCase {
  const char* name;
  std::string reply;
  std::string consoleLine;
  std::string csvValue;
};

class Reply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, IsPrintedAndLogged) {
  Scratch scratch;
  const auto reply = scratch.writeFile("reply", GetParam().reply);
  MonitorSession session(
      scratch, {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_REPLY=" + reply.string()}});
  ASSERT_TRUE(session.waitFor("] " + GetParam().consoleLine + "\n"));
  session.signal(SIGHUP);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(withoutStamps(session.output()).find("\n[T] " + GetParam().consoleLine + "\n"),
            std::string::npos)
      << session.output();
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_EQ(csv->substr(csv->find('\n') + 9), "," + GetParam().csvValue + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, Reply,
    ::testing::Values(
        ReplyCase{"SubMillisecond", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.051 ms\n",
                  "PASS: 1ms", "1.00"},
        // "来自 127.0.0.1 的回复: 时间 time=123 ms" in GBK
        ReplyCase{
            "GbkAroundTheTime",
            "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: \xca\xb1\xbc\xe4 time=123 ms\n",
            "PASS: 123ms", "123.00"},
        ReplyCase{"Timeout", "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n",
                  "FAIL / 超时 ❌", "-1.00"},
        ReplyCase{"Silent", "", "FAIL / 超时 ❌", "-1.00"}),
    [](const auto& row) { return row.param.name; });

TEST(Log, UnusableDirectoryReportsOncePerProbeAndMonitoringGoesOn) {
  Scratch scratch;
  scratch.writeFile("work/log", "a file where the directory should be");
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS", 2));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  const std::string output = withoutStamps(session.output());
  EXPECT_EQ(occurrences(output, "Error opening log file: open log/" + todaysLogName() +
                                    ": Not a directory\n"),
            2)
      << output;
  EXPECT_EQ(occurrences(output, "[T] PASS: 23ms\n"), 2) << output;
}

// A time zone whose midnight falls `seconds` from now.
std::string zoneWithMidnightIn(int seconds) {
  const std::time_t now = std::time(nullptr);
  const long utcSecondOfDay = static_cast<long>(now % 86400);
  const long offset = ((86400 - seconds) - utcSecondOfDay + 2 * 86400) % 86400;  // east of UTC
  const long west = offset > 43200 ? 86400 - offset : -offset;  // POSIX TZ counts westward
  char zone[64];
  std::snprintf(zone, sizeof zone, "TZ=XXX%s%ld:%02ld:%02ld", west < 0 ? "-" : "+",
                labs(west) / 3600, labs(west) / 60 % 60, labs(west) % 60);
  return zone;
}

// The day files in `directory` (not route files), oldest first.
std::vector<std::filesystem::path> dayFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (entry.path().extension() == ".csv") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Log, LocalMidnightStartsANewFileWithItsOwnHeader) {
  // Midnight falls 8 s after the start, after the first two probes unless the
  // start itself is slow (a loaded machine under the sanitizers): then the
  // session is run again.
  const auto withALine = [](const std::vector<std::filesystem::path>& files) {
    return files.size() == 2 &&
           readFile(files[1]).value_or("").find(",23.00\n") != std::string::npos;
  };
  std::optional<Scratch> scratch;
  std::vector<std::filesystem::path> files;
  for (int attempt = 0; attempt < 3; ++attempt) {
    scratch.emplace();
    MonitorSession session(*scratch,
                           {.arguments = {"127.0.0.1"}, .environment = {zoneWithMidnightIn(8)}});
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!withALine(files = dayFiles(scratch->work() / "log")) &&
           std::chrono::steady_clock::now() < until) {
      usleep(20000);
    }
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitForReport());
    if (session.output().find("[23:59:") != std::string::npos) break;
  }

  ASSERT_TRUE(withALine(files)) << files.size();
  // A probe on the stroke of midnight may be stamped 00:00:00 at the end of
  // the day it began in, or at the start of the next.
  const std::regex lastDay(
      "Timestamp,Latency_ms\n(23:59:[0-9]{2},23\\.00\n)+(00:00:00,23\\.00\n)?");
  const std::regex firstDay("Timestamp,Latency_ms\n(00:00:[0-5][0-9],23\\.00\n)+");
  const std::string before = *readFile(files[0]);
  const std::string after = *readFile(files[1]);
  EXPECT_TRUE(std::regex_match(before, lastDay)) << before;
  EXPECT_TRUE(std::regex_match(after, firstDay)) << after;
}

}  // namespace
}  // namespace ombrilo::testing
