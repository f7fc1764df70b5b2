// The log file under attack: things at its path that are not a plain file,
// a file deleted or renamed while open, and a disk that fills up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "records/csv_logger.h"
#include "unit/working_directory.h"

namespace ombrilo {
namespace {
namespace fs = std::filesystem;

const char* const todaysFile = "log/ping_10_0_0_1_2026_12_14.csv";

class CsvLoggerPosixTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory("log"); }
  csvLogger logger() {
    return csvLogger(
        "10.0.0.1", [] { return LocalTime{2026, 12, 14, 12, 0, 0}; },
        [this](std::string_view text) { printed += text; });
  }

  static std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::string printed;

 private:
  WorkingDirectory directory_;
};

// Each is refused at once, without blocking, and tried again at the next probe.
TEST_F(CsvLoggerPosixTest, OnlyAPlainFileIsOpened) {
  struct Case {
    const char* name;
    std::function<void()> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"fifo", [] { ASSERT_EQ(mkfifo(todaysFile, 0666), 0); }, "not a regular file"},
      {"symlink to a victim",
       [] {
         std::ofstream("victim") << "precious\n";
         fs::create_symlink("../victim", todaysFile);
       },
       "Too many levels of symbolic links"},
      {"dangling symlink", [] { fs::create_symlink("../nowhere", todaysFile); },
       "Too many levels of symbolic links"},
      {"directory", [] { fs::create_directory(todaysFile); }, "Is a directory"},
      {"device", [] { fs::create_symlink("/dev/null", todaysFile); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printed.clear();
    c.plant();
    csvLogger log = logger();
    log.Log(5, true);
    log.Log(6, true);
    const std::string line =
        std::string("Error opening log file: open ") + todaysFile + ": " + c.reason + "\n";
    EXPECT_EQ(printed, line + line);
    fs::remove(todaysFile);
    log.Log(7, true);
    EXPECT_EQ(contents(todaysFile), "Timestamp,Latency_ms\n12:00:00,7.00\n");
    fs::remove(todaysFile);
  }
  EXPECT_EQ(contents("victim"), "precious\n");
  EXPECT_FALSE(fs::exists("nowhere"));
}

// Users keep their logs elsewhere this way: only the file itself must be no link.
TEST_F(CsvLoggerPosixTest, ALogDirectoryThatIsALinkIsFollowed) {
  fs::remove("log");
  fs::create_directory("elsewhere");
  fs::create_directory_symlink("elsewhere", "log");
  csvLogger log = logger();
  log.Log(5, true);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(contents("elsewhere/ping_10_0_0_1_2026_12_14.csv"),
            "Timestamp,Latency_ms\n12:00:00,5.00\n");
}

TEST_F(CsvLoggerPosixTest, AFileDeletedOrRenamedWhileOpenIsStartedAgain) {
  csvLogger log = logger();
  log.Log(1, true);
  fs::remove(todaysFile);
  log.Log(2, true);
  EXPECT_EQ(contents(todaysFile), "Timestamp,Latency_ms\n12:00:00,2.00\n");
  fs::rename(todaysFile, "log/moved.csv");
  log.Log(3, true);
  EXPECT_EQ(contents(todaysFile), "Timestamp,Latency_ms\n12:00:00,3.00\n");
  EXPECT_EQ(contents("log/moved.csv"), "Timestamp,Latency_ms\n12:00:00,2.00\n");
  // Replaced by a symbolic link: refused, the target untouched.
  fs::remove(todaysFile);
  fs::create_symlink("moved.csv", todaysFile);
  log.Log(4, true);
  EXPECT_EQ(contents("log/moved.csv"), "Timestamp,Latency_ms\n12:00:00,2.00\n");
  EXPECT_NE(printed.find("Error opening log file: "), std::string::npos);
}

// A full disk stands in as a file size limit: the same short write, then the
// same error. The monitor says so, and resumes with whole lines once there is room.
TEST_F(CsvLoggerPosixTest, AFailedWriteIsReportedAndTakenBack) {
  const auto previousAction = ::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  const auto limitTo = [&](rlim_t bytes) {
    rlimit limit = previous;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  csvLogger log = logger();
  limitTo(21 + 15 + 7);  // the header, one line and part of a second
  log.Log(10, true);
  log.Log(11, true);
  limitTo(10);  // not even the header of a new file
  fs::remove(todaysFile);
  log.Log(12, true);
  limitTo(previous.rlim_cur);
  ::signal(SIGXFSZ, previousAction);
  const std::string failure =
      std::string("Error writing log file: ") + todaysFile + ": File too large\n";
  EXPECT_EQ(printed, failure + failure);
  EXPECT_EQ(contents(todaysFile), "");
  log.Log(13, true);
  EXPECT_EQ(contents(todaysFile), "Timestamp,Latency_ms\n12:00:00,13.00\n");
}

}  // namespace
}  // namespace ombrilo
