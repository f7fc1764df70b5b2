// Outputs that stop answering: a terminal held with XOFF, a frozen file
// system under "log", and a second monitor writing the same file slowly.
// Probing, logging and the answer to a stop request go on regardless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int loggedProbes(const Scratch& scratch) {
  const auto csv = readFile(onlyLogFile(scratch));
  return csv ? occurrences(*csv, ",23.00\n") : 0;
}

bool waitForLoggedProbes(const Scratch& scratch, int count, std::chrono::seconds timeout) {
  const auto until = Clock::now() + timeout;
  while (loggedProbes(scratch) < count) {
    if (Clock::now() >= until) return false;
    usleep(20000);
  }
  return true;
}

// Whether the times of a log's lines only ever go forward.
bool timesGoForward(std::string_view csv) {
  std::string previous;
  for (std::size_t start = csv.find('\n') + 1; start < csv.size();) {
    const std::string time(csv.substr(start, 8));
    if (time <= previous) return false;
    previous = time;
    start = csv.find('\n', start) + 1;
  }
  return true;
}

// Held before the monitor writes its banner: it probes all the same, and
// the stop gives the report once the terminal reads again.
TEST(BlockedConsole, TerminalHeldFromTheStartHoldsUpNeitherProbesNorTheStop) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "needs a pseudo-terminal (/dev/ptmx)";
  close(terminal);
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .onTerminal = true, .terminalHeld = true});
  ASSERT_TRUE(waitForLoggedProbes(scratch, 3, 15s));
  EXPECT_EQ(session.output(), "");
  session.signal(SIGTERM);
  usleep(500000);
  session.typeAtTerminal("\x11");
  EXPECT_TRUE(session.waitFor("STATISTICS", 1, 5s)) << session.output();
  EXPECT_TRUE(exitedWithZero(session.waitForExit(15s)));
  EXPECT_EQ(occurrences(session.output(), "PASS: 23ms"), loggedProbes(scratch));
}

TEST(BlockedConsole, TerminalHeldWithXoffHoldsUpNeitherTheLogNorTheStop) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0) GTEST_SKIP() << "needs a pseudo-terminal (/dev/ptmx)";
  close(terminal);
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .onTerminal = true});
  ASSERT_TRUE(session.waitFor("PASS: 23ms"));
  session.typeAtTerminal("\x13");
  const int shown = occurrences(session.output(), "PASS: 23ms");
  const int logged = loggedProbes(scratch);
  ASSERT_TRUE(waitForLoggedProbes(scratch, logged + 3, 15s));
  EXPECT_FALSE(session.waitFor("PASS: 23ms", shown + 1, 100ms)) << session.output();

  session.typeAtTerminal("\x11");
  EXPECT_TRUE(session.waitFor("PASS: 23ms", shown + 3, 5s)) << session.output();

  // Held again, the stop is answered all the same: the process ends at the
  // end of its pause, with every probe in the log.
  session.typeAtTerminal("\x13");
  const auto stoppedAt = Clock::now();
  session.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(session.waitForExit(15s)));
  EXPECT_LT(Clock::now() - stoppedAt, 9s);
  EXPECT_EQ(static_cast<std::size_t>(loggedProbes(scratch)), scratch.records().size());
}

// Thaws and unmounts whatever the test's outcome.
class FrozenLogDisk {
 public:
  explicit FrozenLogDisk(fs::path directory) : directory_(std::move(directory)) {}
  ~FrozenLogDisk() {
    thaw();
    umount2(directory_.c_str(), MNT_DETACH);
  }
  bool freeze() {
    const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    frozen_ = fd >= 0 && ioctl(fd, FIFREEZE, 0) == 0;
    if (fd >= 0) close(fd);
    return frozen_;
  }
  void thaw() {
    if (!frozen_) return;
    const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) ioctl(fd, FITHAW, 0);
    if (fd >= 0) close(fd);
    frozen_ = false;
  }

 private:
  fs::path directory_;
  bool frozen_ = false;
};

// Thaws when it goes, before a monitor declared ahead of it: one held by the
// frozen disk could not be ended and reaped before the thaw.
struct ThawBeforeTheMonitorEnds {
  FrozenLogDisk& disk;
  ~ThawBeforeTheMonitorEnds() { disk.thaw(); }
};

// An ext4 image on a loop device as "log", to be frozen as `fsfreeze -f`
// does; what the test lacks for it, if anything, for its skip message.
std::string mountLogImage(const Scratch& scratch, std::optional<FrozenLogDisk>& disk) {
  const bool root = geteuid() == 0;
  const bool mkfs = std::system("command -v mkfs.ext4 >/dev/null 2>&1") == 0;
  if (!root || !mkfs) {
    return std::string("needs ") + (root ? "" : "root to mount and freeze a file system") +
           (root || mkfs ? "" : " and ") + (mkfs ? "" : "mkfs.ext4 (e2fsprogs)");
  }
  if (std::string why = enterOwnMountNamespace(); !why.empty()) return why;
  const fs::path log = scratch.work() / "log";
  fs::create_directory(log);
  const std::string image = (scratch.root / "log.img").string();
  if (std::system(("truncate -s 8M " + image + " && mkfs.ext4 -q -F " + image + " >/dev/null 2>&1")
                      .c_str()) != 0)
    return "needs mkfs.ext4 (e2fsprogs)";
  if (std::system(("mount -o loop " + image + " " + log.string() + " 2>/dev/null").c_str()) != 0)
    return "needs a loop device to mount an image";
  disk.emplace(log);
  fs::remove_all(log / "lost+found");
  return "";
}

constexpr const char* cannotFreeze = "needs a file system that can be frozen (FIFREEZE)";

TEST(BlockedDisk, AFrozenFileSystemHoldsUpNeitherProbesNorTheStop) {
  Scratch scratch;
  std::optional<FrozenLogDisk> disk;
  if (const std::string why = mountLogImage(scratch, disk); !why.empty()) GTEST_SKIP() << why;

  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
  const ThawBeforeTheMonitorEnds thawFirst{*disk};
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n"));
  if (!disk->freeze()) GTEST_SKIP() << cannotFreeze;
  const std::size_t probesBefore = scratch.records().size();
  // Every probe due during the freeze is taken and shown.
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 5, 20s)) << session.output();
  EXPECT_GE(scratch.records().size(), probesBefore + 4);
  disk->thaw();
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 6, 10s));
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_TRUE(isWholeLog(*csv)) << *csv;
  EXPECT_GE(occurrences(*csv, ",23.00\n"), 6);
  EXPECT_TRUE(timesGoForward(*csv)) << *csv;

  // Stopped while the disk is frozen: the report comes at once, before the
  // pause ends the console says which probes the log is missing, and the
  // process ends on time; its disk writer writes them after the thaw.
  ASSERT_TRUE(disk->freeze());
  const int shown = occurrences(session.output(), "PASS: 23ms\n");
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", shown + 1, 10s));
  session.signal(SIGTERM);
  EXPECT_TRUE(session.waitFor("Done. 5s exiting...\n", 1, 3s));
  EXPECT_TRUE(session.waitFor(": the disk did not answer; ", 1, 7s)) << session.output();
  EXPECT_NE(session.output().find("Error writing log file: log/" + todaysLogName() +
                                  ": the disk did not answer; "),
            std::string::npos);
  EXPECT_TRUE(exitedWithZero(session.waitForExit(3s)));
  const std::size_t probes = scratch.records().size();
  disk->thaw();
  const auto until = Clock::now() + 10s;
  while (static_cast<std::size_t>(loggedProbes(scratch)) < probes && Clock::now() < until) {
    usleep(20000);
  }
  EXPECT_EQ(static_cast<std::size_t>(loggedProbes(scratch)), probes);
}

// A host name that never answers has its note of no address written to the
// route file: with that file's disk frozen, probing and the stop go on.
TEST(BlockedDisk, ARouteNoteForAFrozenDiskHoldsUpNeitherProbesNorTheStop) {
  Scratch scratch;
  std::optional<FrozenLogDisk> disk;
  if (const std::string why = mountLogImage(scratch, disk); !why.empty()) GTEST_SKIP() << why;
  if (!disk->freeze()) GTEST_SKIP() << cannotFreeze;
  const fs::path reply =
      scratch.writeFile("reply", "ping: router.test: Temporary failure in name resolution\n");
  MonitorSession session(scratch, {.arguments = {"router.test"},
                                   .environment = {"FAKE_PING_REPLY=" + reply.string()}});
  const ThawBeforeTheMonitorEnds thawFirst{*disk};
  ASSERT_TRUE(session.waitFor("FAIL", 4, 20s)) << session.output();
  const auto stoppedAt = Clock::now();
  session.signal(SIGTERM);
  EXPECT_TRUE(session.waitFor("Done. 5s exiting...\n", 1, 1s)) << session.output();
  EXPECT_LT(Clock::now() - stoppedAt, 1s);
  EXPECT_TRUE(exitedWithZero(session.waitForExit(8s)));
  disk->thaw();
  const auto until = Clock::now() + 10s;
  bool noted = false;
  while (!noted && Clock::now() < until) {
    for (const auto& entry : fs::directory_iterator(scratch.work() / "log")) {
      noted = noted || entry.path().filename().string().starts_with("route_router_test_");
    }
    usleep(20000);
  }
  EXPECT_TRUE(noted);
}

// Its console a file on the frozen disk, as `nohup` makes it: probing goes
// on and the stop ends the process on time; the console's lines, the report
// among them, are written after the thaw, in order.
TEST(BlockedDisk, AConsoleFileOnAFrozenDiskHoldsUpNeitherProbesNorTheStop) {
  Scratch scratch;
  std::optional<FrozenLogDisk> disk;
  if (const std::string why = mountLogImage(scratch, disk); !why.empty()) GTEST_SKIP() << why;
  const fs::path console = scratch.work() / "log" / "nohup.out";
  const auto consoleHolds = [&](std::string_view text, std::chrono::seconds timeout) {
    for (const auto until = Clock::now() + timeout; Clock::now() < until; usleep(20000)) {
      const auto written = readFile(console);
      if (written && written->find(text) != std::string::npos) return true;
    }
    return false;
  };
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .outputFile = console});
  const ThawBeforeTheMonitorEnds thawFirst{*disk};
  ASSERT_TRUE(consoleHolds("PASS: 23ms\n", 10s));
  if (!disk->freeze()) GTEST_SKIP() << cannotFreeze;
  ASSERT_TRUE(scratch.waitForRecords(scratch.records().size() + 3, 15s));
  const auto stoppedAt = Clock::now();
  session.signal(SIGTERM);
  EXPECT_TRUE(exitedWithZero(session.waitForExit(8s)));
  EXPECT_LT(Clock::now() - stoppedAt, 7s);
  const std::size_t probes = scratch.records().size();
  disk->thaw();
  ASSERT_TRUE(consoleHolds("Done. 5s exiting...\n", 10s));
  const std::string written = *readFile(console);
  EXPECT_EQ(static_cast<std::size_t>(occurrences(written, "PASS: 23ms\n")), probes) << written;
  EXPECT_LT(written.find("PASS: 23ms\n"), written.find("STATISTICS")) << written;
  EXPECT_TRUE(waitForLoggedProbes(scratch, static_cast<int>(probes), 10s));
}

// Two monitors of one target in one folder, one of them writing slowly: the
// check for an empty file and the write after it are one step under the
// file's lock, so there is one header and only whole lines.
TEST(BlockedDisk, TwoMonitorsOnOneFileWriteOneHeader) {
  Scratch scratch;
  MonitorSession slow(scratch, {.arguments = {"127.0.0.1"},
                                .environment = {"SLOW_LOG_WRITES_MS=1000"},
                                .preload = {SLOW_LOG_WRITES_LIBRARY}});
  MonitorSession quick(scratch, {.arguments = {"127.0.0.1"}});
  ASSERT_TRUE(slow.waitFor("PASS: 23ms\n", 2));
  ASSERT_TRUE(quick.waitFor("PASS: 23ms\n", 2));
  slow.signal(SIGINT);
  quick.signal(SIGINT);
  EXPECT_TRUE(exitedWithZero(slow.waitForExit()));
  EXPECT_TRUE(exitedWithZero(quick.waitForExit()));
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_EQ(occurrences(*csv, "Timestamp"), 1) << *csv;
  EXPECT_TRUE(isWholeLog(*csv)) << *csv;
  EXPECT_EQ(static_cast<std::size_t>(occurrences(*csv, ",23.00\n")), scratch.records().size());
}

}  // namespace
}  // namespace ombrilo::testing
