// Faults from outside: a file size limit, a log directory we may not write
// to, and kills at random moments. In each, nothing already recorded is lost
// and the log never holds a broken line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <regex>
#include <thread>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;

const std::regex wholeLog("Timestamp,Latency_ms\n(\\d\\d:\\d\\d:\\d\\d,(23\\.00|-1\\.00)\n)*");

TEST(Fault, FileSizeLimitStopsTheLogButNotTheMonitor) {
  Scratch scratch;
  // Room for the header (21 bytes), two lines (15 each) and part of a third.
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .fileSizeLimit = 21 + 2 * 15 + 7});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 4));
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  EXPECT_NE(session.output().find("Sent=4, Recv=4, Loss=0.0%"), std::string::npos);
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_TRUE(std::regex_match(*csv, wholeLog)) << *csv;
  EXPECT_EQ(occurrences(*csv, "\n"), 3);
}

TEST(Fault, LogDirectoryWithoutWritePermission) {
  Scratch scratch;
  const uid_t nobody = 65534;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the monitor as another user";
  fs::permissions(scratch.root, fs::perms::all);
  fs::permissions(scratch.work(), fs::perms::all);
  fs::create_directory(scratch.work() / "log");
  fs::permissions(scratch.work() / "log", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .user = nobody});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 2)) << session.output();
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  EXPECT_EQ(occurrences(session.output(), "Error opening log file: open log/ping_127_0_0_1_"), 2);
  EXPECT_EQ(occurrences(session.output(), ".csv: Permission denied\n"), 2);
  EXPECT_TRUE(fs::is_empty(scratch.work() / "log"));
}

// Killed at random moments, often while a probe runs or its line is written,
// then restarted on the same day: one header, whole lines only, and a line
// for every probe that the console reported.
TEST(Fault, KilledAtRandomMomentsAndRestarted) {
  Scratch scratch;
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> moment(2900, 6600);
  int reported = 0;
  int logged = 0;
  for (int kill = 0; kill < 50; ++kill) {
    MonitorSession session(
        scratch, {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_DELAY_MS=1500"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    session.kill();
    session.waitFor("never", 1, 100ms);  // collect what was printed before the kill
    reported += occurrences(session.output(), "PASS: 23ms\n");

    const auto csv = readFile(onlyLogFile(scratch));
    if (!csv) continue;
    ASSERT_TRUE(std::regex_match(*csv, wholeLog)) << "after kill " << kill << ":\n" << *csv;
    const int lines = occurrences(*csv, ",23.00\n");
    // The console line follows the log line, so a kill may fall between them.
    EXPECT_GE(lines - logged, occurrences(session.output(), "PASS: 23ms\n"));
    EXPECT_LE(lines - logged, occurrences(session.output(), "PASS: 23ms\n") + 1);
    logged = lines;
  }
  EXPECT_GE(logged, reported);
  EXPECT_GE(reported, 10);
}

}  // namespace
}  // namespace ombrilo::testing
