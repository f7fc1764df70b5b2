// How the ping utility is found and started: the search-path rules (their
// full table is a unit test of chooseExecutable; here, the wiring), a
// missing utility, and targets that must reach it as exactly one argument.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;

struct SearchCase {
  const char* name;
  std::string searchPath;  // "{work}" and "{bin}" stand for the scratch directories
  bool pingInWork;         // a copy of the fake ping in the working directory
  bool started;
};

class SearchPath : public ::testing::TestWithParam<SearchCase> {};

std::string expand(std::string text, const Scratch& scratch) {
  for (const auto& [token, value] :
       {std::pair<std::string, fs::path>{"{work}", scratch.work()}, {"{bin}", scratch.bin()}}) {
    for (auto pos = text.find(token); pos != std::string::npos; pos = text.find(token)) {
      text.replace(pos, token.size(), value.string());
    }
  }
  return text;
}

TEST_P(SearchPath, RelativeMatchesRunOnlyAsTheSameAbsoluteFile) {
  Scratch scratch;
  if (GetParam().pingInWork) fs::copy_file(FAKE_PING_BINARY, scratch.work() / "ping");
  fs::create_directory(scratch.work() / "tools");
  fs::copy_file(FAKE_PING_BINARY, scratch.work() / "tools" / "ping");
  MonitorSession session(
      scratch, {.arguments = {"127.0.0.1"}, .searchPath = expand(GetParam().searchPath, scratch)});
  ASSERT_TRUE(session.waitFor("\n["));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(scratch.records().size(), GetParam().started ? 1u : 0u) << session.output();
  EXPECT_NE(session.output().find(GetParam().started ? "PASS: 23ms" : "FAIL / 超时 ❌"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SearchPath,
    ::testing::Values(SearchCase{"DotThenDifferentAbsolute", ".:{bin}", true, false},
                      SearchCase{"DotThenSameFileAbsolute", ".:{work}", true, true}),
    [](const auto& row) { return row.param.name; });

TEST(Probe, MissingUtilityFailsEveryProbeQuietly) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .searchPath = "/nonexistent"});
  ASSERT_TRUE(session.waitFor("FAIL / 超时 ❌\n"));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(session.errors(), "");
}

struct HostileCase {
  const char* name;
  std::string target;
};

class HostileTarget : public ::testing::TestWithParam<HostileCase> {};

// The target reaches ping as one argument after "--", is printed as it
// stands, and its log file, if any, lands inside "log".
TEST_P(HostileTarget, IsPassedAndPrintedLiterally) {
  Scratch scratch;
  const std::string& target = GetParam().target;
  MonitorSession session(scratch, {.arguments = {target}});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  const auto records = scratch.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(recordedArguments(records[0]),
            (std::vector<std::string>{"-c", "1", "-W", "1.5", "--", target}));
  EXPECT_NE(session.output().find(">>> Monitoring: " + target + "\n"), std::string::npos);
  EXPECT_NE(session.output().find("Target / 目标: " + target + "\n"), std::string::npos);
  for (const auto& entry : fs::recursive_directory_iterator(scratch.work())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().parent_path(), scratch.work() / "log");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, HostileTarget,
                         ::testing::Values(HostileCase{"Formats", "%n%s%x%%"},
                                           HostileCase{"Option", "-x"},
                                           HostileCase{"Shell", "$(reboot);`id`|x&"},
                                           HostileCase{"Quotes", "a \"b\" 'c' d"},
                                           HostileCase{"ControlBytes", "a\nb\tc\x01\x1b[2J"},
                                           HostileCase{"InvalidUtf8", "\xff\xfe\xc3"},
                                           HostileCase{"Backslashes", "..\\..\\x"},
                                           HostileCase{"Long", std::string(100000, 'h')}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace ombrilo::testing
