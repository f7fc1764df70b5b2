/*
 * Checks the log's pure formatting functions on fixed inputs, then runs whole loggers against real
 * files in the fixture's working directory. A logger takes its time from a scripted list of
 * readings and sends its messages to a string, so a test sets the readings, calls Log, and
 * compares file contents and printed text exactly. Each successful Log uses two readings, so the
 * script must be long enough for all the loggers of a test together.
 */
#include "records/csv_logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "records/log_format.h"
#include "unit/working_directory.h"

namespace ombrilo {
namespace {
namespace fs = std::filesystem;

TEST(CsvFormat, FileNamesAndLines) {
  struct Case {
    std::string_view target;
    std::string_view posixName;
    std::string_view windowsName;
  };
  // The POSIX name changes only dots, to underscores. The Windows name also replaces colons,
  // wildcards, quotes, angle brackets, bars and control characters, one underscore for each: "::"
  // becomes "__". Slashes and backslashes stay in both.
  const Case cases[] = {
      {"192.168.1.1", "ping_192_168_1_1_2026_01_02.csv", "ping_192_168_1_1_2026_01_02.csv"},
      {"host:8080", "ping_host:8080_2026_01_02.csv", "ping_host_8080_2026_01_02.csv"},
      {"2400:3200::1", "ping_2400:3200::1_2026_01_02.csv", "ping_2400_3200__1_2026_01_02.csv"},
      {"a*?\"<>|b", "ping_a*?\"<>|b_2026_01_02.csv", "ping_a______b_2026_01_02.csv"},
      {"tab\there\x1f", "ping_tab\there\x1f_2026_01_02.csv", "ping_tab_here__2026_01_02.csv"},
      {"sub/dir\\x", "ping_sub/dir\\x_2026_01_02.csv", "ping_sub/dir\\x_2026_01_02.csv"},
      {"", "ping__2026_01_02.csv", "ping__2026_01_02.csv"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logFileName(c.target, "2026_01_02", false), c.posixName);
    EXPECT_EQ(logFileName(c.target, "2026_01_02", true), c.windowsName);
  }
  EXPECT_EQ(csvLine("23:59:59", 23, true), "23:59:59,23.00\n");
  EXPECT_EQ(csvLine("00:00:00", 0, true), "00:00:00,0.00\n");
  // A failed probe is written as -1.00 and its latency argument, here 42, is dropped.
  EXPECT_EQ(csvLine("00:00:00", 42, false), "00:00:00,-1.00\n");
  EXPECT_EQ(timeOfDay({2026, 1, 2, 3, 4, 5}), "03:04:05");
  EXPECT_EQ(dateStamp({2026, 1, 2, 3, 4, 5}), "2026_01_02");
}

// Each test runs in a directory of its own, with a clock that reads from a script.
class CsvLoggerTest : public ::testing::Test {
 protected:
  // Both callbacks hold the fixture's this pointer, so a logger must not outlive the test. Reading
  // past the end of the script throws from at() instead of yielding a made-up time.
  csvLogger logger(std::string target = "10.0.0.1") {
    return csvLogger(
        std::move(target), [this] { return readings.at(nextReading++); },
        [this](std::string_view text) { printed += text; });
  }

  static std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::vector<LocalTime> readings;
  // Shared by all loggers of one test: a second logger goes on where the first stopped.
  std::size_t nextReading = 0;
  std::string printed;

 private:
  WorkingDirectory directory_;
};

TEST_F(CsvLoggerTest, WritesTheHeaderOnlyIntoAnEmptyFile) {
  const LocalTime noon{2026, 12, 14, 12, 0, 0};
  // Four Log calls at two readings each use up exactly these eight.
  readings.assign(8, noon);
  {
    // The inner scope destroys the first logger, so the next one meets an existing file with
    // content, as after a restart, and must append without a second header.
    csvLogger first = logger();
    first.Log(23, true);
    first.Log(0, false);
  }
  csvLogger restarted = logger();
  restarted.Log(7, true);
  EXPECT_EQ(contents("log/ping_10_0_0_1_2026_12_14.csv"),
            "Timestamp,Latency_ms\n12:00:00,23.00\n12:00:00,-1.00\n12:00:00,7.00\n");

  std::ofstream("log/ping_empty_2026_12_14.csv").close();
  csvLogger empty = logger("empty");
  empty.Log(1, true);
  EXPECT_EQ(contents("log/ping_empty_2026_12_14.csv"), "Timestamp,Latency_ms\n12:00:00,1.00\n");
  EXPECT_EQ(printed, "");
}

// A crash or a full disk can leave a line without its line feed, and a
// header write can fail: the next line still stands on a line of its own.
TEST_F(CsvLoggerTest, LeftoversOfEarlierFaultsAreMended) {
  readings.assign(8, LocalTime{2026, 12, 14, 9, 49, 22});
  fs::create_directory("log");
  // The temporary stream closes at the end of the statement, so the unfinished line is on disk
  // before the logger opens the file.
  std::ofstream("log/ping_10_0_0_1_2026_12_14.csv", std::ios::binary)
      << "Timestamp,Latency_ms\n09:00:00,5.00";
  csvLogger log = logger();
  log.Log(12, true);
  log.Log(13, true);
  EXPECT_EQ(contents("log/ping_10_0_0_1_2026_12_14.csv"),
            "Timestamp,Latency_ms\n09:00:00,5.00\n09:49:22,12.00\n09:49:22,13.00\n");

  // The logger still has the file open here, so it must notice the new size by itself: the header
  // is due again, and the line must start at offset 0.
  fs::resize_file("log/ping_10_0_0_1_2026_12_14.csv", 0);  // emptied while open
  log.Log(14, true);
  EXPECT_EQ(contents("log/ping_10_0_0_1_2026_12_14.csv"), "Timestamp,Latency_ms\n09:49:22,14.00\n");
  EXPECT_EQ(printed, "");
}

TEST_F(CsvLoggerTest, MidnightMovesToTheNextDaysFile) {
  readings = {
      {2026, 12, 31, 23, 59, 57}, {2026, 12, 31, 23, 59, 57},  // date, then time of day
      {2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0},       // date read just before midnight
      {2027, 1, 1, 0, 0, 3},      {2027, 1, 1, 0, 0, 3},
  };
  csvLogger log = logger();
  // The second probe reads the date at 23:59:59 and the time at 00:00:00, so its line lands in the
  // old day's file. The third reads the new date and changes files.
  for (int probe = 0; probe < 3; ++probe) log.Log(5, true);
  EXPECT_EQ(contents("log/ping_10_0_0_1_2026_12_31.csv"),
            "Timestamp,Latency_ms\n23:59:57,5.00\n00:00:00,5.00\n");
  EXPECT_EQ(contents("log/ping_10_0_0_1_2027_01_01.csv"), "Timestamp,Latency_ms\n00:00:03,5.00\n");
  EXPECT_EQ(log.currentDate, "2027_01_01");
}

TEST_F(CsvLoggerTest, AFailedOpenIsReportedEachTimeAndRetried) {
  readings.assign(8, LocalTime{2026, 12, 14, 8, 30, 0});
  std::ofstream("log").close();  // a file where the directory should be
  csvLogger log = logger();
  log.Log(5, true);
  log.Log(6, true);
  // The reason is the system's own words: "Not a directory" here, another text on Windows.
  const std::string error = "Error opening log file: open " +
                            pathInDirectory("log", "ping_10_0_0_1_2026_12_14.csv") + ": ";
  ASSERT_TRUE(printed.starts_with(error)) << printed;
  const std::string line = printed.substr(0, printed.find('\n') + 1);
  // More than the prefix and a line feed: some reason must be given.
  EXPECT_GT(line.size(), error.size() + 1);
  EXPECT_EQ(printed, line + line);
  // A failed open leaves neither a file nor a date behind, so the next Log tries again even though
  // the day is the same.
  EXPECT_FALSE(log.activeFile);
  EXPECT_EQ(log.currentDate, "");

  fs::remove("log");
  log.Log(7, true);
  EXPECT_EQ(contents("log/ping_10_0_0_1_2026_12_14.csv"), "Timestamp,Latency_ms\n08:30:00,7.00\n");
}

TEST_F(CsvLoggerTest, ATargetWithANulByteNeverOpensAShorterPath) {
  readings.assign(4, LocalTime{2026, 12, 14, 8, 30, 0});
  // The explicit length keeps the bytes after the NUL; without it the string would be just "a".
  csvLogger log = logger(std::string("a\0b", 3));
  log.Log(5, true);
  EXPECT_TRUE(printed.starts_with("Error opening log file: ")) << printed;
  // is_empty throws for a path that doesn't exist, so this also shows that the directory was made
  // and only the file refused.
  EXPECT_TRUE(fs::is_empty("log"));
}

}  // namespace
}  // namespace ombrilo
