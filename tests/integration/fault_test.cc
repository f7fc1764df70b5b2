// Faults from outside: a ping that hangs or leaves a process holding its
// pipe, a log file that is not a file, a disk or file size limit that runs
// out, a reader that goes away, and kills at the moments that matter. In each,
// nothing already recorded is lost and the log never holds a broken line.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long startNanoseconds(const std::string& record) {
  return std::stoll(recordField(record, "start_ns"));
}

struct HangCase {
  const char* name;
  const char* environment;
  const char* result;     // the console's result for each probe
  const char* leftAfter;  // the states of what may stay in the process group
};

class Hanging : public ::testing::TestWithParam<HangCase> {};

// Probes keep to the 3 s grid, a stop request is answered by the deadline at
// the latest, and no ping (nor a zombie) is left behind.
TEST_P(Hanging, PingNeverHoldsTheMonitor) {
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .environment = {GetParam().environment}});
  ASSERT_TRUE(scratch.waitForRecords(2, 10s));
  const auto requested = Clock::now();
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitFor("Done. 5s exiting...\n", 1, 5s)) << session.output();
  EXPECT_LT(session.lastOutputAt() - requested, 3500ms);
  EXPECT_EQ(session.othersInGroup(), GetParam().leftAfter);
  session.kill();

  const auto records = scratch.records();
  // The grid itself is a unit test (MonitorLoop); here, that nothing held it up.
  const long long gap = startNanoseconds(records[1]) - startNanoseconds(records[0]);
  EXPECT_LT(gap, 4'500'000'000LL);
  EXPECT_EQ(occurrences(session.output(), GetParam().result), 2) << session.output();
  EXPECT_NE(session.output().find("Sent=2, "), std::string::npos);
  EXPECT_TRUE(isWholeLog(*readFile(onlyLogFile(scratch))));
}

INSTANTIATE_TEST_SUITE_P(
    Pings, Hanging,
    ::testing::Values(HangCase{"NeverExits", "FAKE_PING_HANG=1", "FAIL / 超时 ❌\n", ""},
                      HangCase{"GrandchildHoldsThePipe", "FAKE_PING_GRANDCHILD=1", "PASS: 23ms\n",
                               "LL"}),
    [](const auto& row) { return row.param.name; });

TEST(Fault, AFifoWhereTheLogShouldBeNeverBlocks) {
  Scratch scratch;
  fs::create_directory(scratch.work() / "log");
  ASSERT_EQ(mkfifo((scratch.work() / "log" / todaysLogName()).c_str(), 0666), 0);
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport(2s));
  EXPECT_NE(
      withoutStamps(session.output())
          .find("Error opening log file: open log/" + todaysLogName() + ": not a regular file\n"),
      std::string::npos)
      << session.output();
}

TEST(Fault, FileSizeLimitIsReportedAndNothingBrokenIsLeft) {
  Scratch scratch;
  // Room for the header (21 bytes), one line (15) and part of a second.
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .fileSizeLimit = 21 + 15 + 7});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 2));
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  EXPECT_EQ(occurrences(withoutStamps(session.output()),
                        "Error writing log file: log/" + todaysLogName() + ": File too large\n"),
            1);
  EXPECT_NE(session.output().find("Sent=2, Recv=2, Loss=0.0%"), std::string::npos);
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_TRUE(isWholeLog(*csv)) << *csv;
  EXPECT_EQ(occurrences(*csv, "\n"), 2);
}

// A full filesystem: a small tmpfs of our own, in a mount namespace of our own.
TEST(Fault, AFullDiskIsReportedAndTheLogResumesWithItsHeader) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  if (const std::string why = enterOwnMountNamespace(); !why.empty()) GTEST_SKIP() << why;
  Scratch scratch;
  const fs::path log = scratch.work() / "log";
  fs::create_directory(log);
  if (mount("tmpfs", log.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "needs to mount a tmpfs (root with CAP_SYS_ADMIN)";
  {
    std::ofstream filler(log / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 8 && filler; ++i) filler << block;
  }
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  fs::remove(log / "filler");
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 2));
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  const auto csv = readFile(log / todaysLogName());
  umount2(log.c_str(), MNT_DETACH);
  ASSERT_TRUE(csv);
  EXPECT_EQ(withoutTimes(*csv), "Timestamp,Latency_ms\nT,23.00\n");
  EXPECT_EQ(occurrences(session.output(), "Error writing log file: log/" + todaysLogName() +
                                              ": No space left on device\n"),
            1)
      << session.output();
}

TEST(Fault, AReaderThatGoesAwayNeitherEndsNorStopsTheLog) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  session.closeOutput();  // as `ombrilo 127.0.0.1 | head -n 9` does
  ASSERT_TRUE(scratch.waitForRecords(3, 10s));
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  EXPECT_GE(occurrences(*readFile(onlyLogFile(scratch)), ",23.00\n"), 2);
}

// The monitor run as nobody, in a scratch directory that nobody can enter.
class FaultAsNobody : public ::testing::Test {
 protected:
  static constexpr uid_t nobody = 65534;

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the monitor as another user";
    const auto base = temporaryDirectoryForAnyUser();
    if (!base) GTEST_SKIP() << "needs a temporary directory that other users can enter";
    scratchHere = std::make_unique<Scratch>(*base);
    fs::permissions(scratchHere->root, fs::perms::all);
    fs::permissions(scratchHere->work(), fs::perms::all);
  }

  std::unique_ptr<Scratch> scratchHere;
};

TEST_F(FaultAsNobody, LogDirectoryWithoutWritePermission) {
  Scratch& scratch = *scratchHere;
  fs::create_directory(scratch.work() / "log");
  fs::permissions(scratch.work() / "log", fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .user = nobody});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n")) << session.output() << session.errors();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(occurrences(session.output(), "Error opening log file: open log/" + todaysLogName() +
                                              ": Permission denied\n"),
            1);
  EXPECT_TRUE(fs::is_empty(scratch.work() / "log"));
}

// A log directory that loses its permissions while the file is open (chmod
// 000): the path can no longer be checked, and the lines go on into the file.
TEST_F(FaultAsNobody, LogDirectoryThatLosesItsPermissionsKeepsTheOpenFile) {
  Scratch& scratch = *scratchHere;
  // No route trace: its file would be opened after the folder loses its rights.
  MonitorSession session(
      scratch,
      {.arguments = {"127.0.0.1"}, .environment = {"OMBRILO_ROUTE_TRACE=off"}, .user = nobody});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n")) << session.output() << session.errors();
  const fs::path log = scratch.work() / "log";
  fs::permissions(log, fs::perms::none);
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 3));
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  fs::permissions(log, fs::perms::owner_all);
  EXPECT_EQ(session.output().find("Error"), std::string::npos) << session.output();
  const auto csv = readFile(log / todaysLogName());
  ASSERT_TRUE(csv);
  EXPECT_EQ(withoutTimes(*csv), "Timestamp,Latency_ms\nT,23.00\nT,23.00\nT,23.00\n");
}

// Killed where it matters, each time restarted on the same day: while ping
// runs, right after a line was written, and during the final pause. The log
// keeps one header, whole lines, and a line for every probe the console reported.
TEST(Fault, KilledWhereItMattersAndRestarted) {
  Scratch scratch;
  int reported = 0;
  const auto restart = [&](const std::function<void(MonitorSession&)>& until) {
    MonitorSession session(scratch,
                           {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_DELAY_MS=300"}});
    until(session);
    session.kill();
    session.waitFor("never", 1, 50ms);  // what was printed before the kill
    reported += occurrences(session.output(), "PASS: 23ms\n");
  };
  restart([&](MonitorSession&) {
    ASSERT_TRUE(scratch.waitForRecords(1));  // the fake ping has started
  });
  restart([](MonitorSession& session) { ASSERT_TRUE(session.waitFor("PASS: 23ms\n")); });
  restart([](MonitorSession& session) {
    ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitFor("Done. 5s exiting...\n"));
  });
  restart([](MonitorSession& session) { ASSERT_TRUE(session.waitFor("PASS: 23ms\n")); });

  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_TRUE(isWholeLog(*csv)) << *csv;
  EXPECT_EQ(occurrences(*csv, ",23.00\n"), reported);
  EXPECT_EQ(reported, 3);
}

// The log's writer, a process of its own, killed from outside (an OOM
// killer, a careless kill): the next probe starts a new one, and every probe
// after it is logged.
TEST(Fault, AKilledDiskWriterIsStartedAgain) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  const pid_t writer = diskWriterOf(session.pid());
  if (writer < 0) GTEST_SKIP() << "needs /proc/<pid>/task/<tid>/children (Linux 3.5+)";
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  const int shown = occurrences(session.output(), "PASS: 23ms\n");
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", shown + 3, 15s));
  const pid_t restarted = diskWriterOf(session.pid());
  EXPECT_TRUE(restarted > 0 && restarted != writer);
  session.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_TRUE(isWholeLog(*csv)) << *csv;
  // The one in flight when it was killed may be lost; none after it.
  EXPECT_GE(occurrences(*csv, ",23.00\n"), occurrences(session.output(), "PASS: 23ms\n") - 1);
  EXPECT_EQ(session.errors(), "");
}

}  // namespace
}  // namespace ombrilo::testing
