// The log format both programs share: every line and name the monitor writes
// reads back as what it wrote.
#include "records/log_format.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ombrilo {
namespace {

TEST(LogFormat, EveryLineTheMonitorWritesReadsBack) {
  struct Case {
    const char* time;
    int secondOfDay;
  };
  // Seconds of the day are hours * 3600 + minutes * 60 + seconds: 09:05:03 gives 32400 + 300 + 3 =
  // 32703.
  const Case times[] = {{"00:00:00", 0}, {"09:05:03", 32703}, {"23:59:59", 86399}};
  // Whole values only, since a line keeps two decimals and the comparison below is exact. The last
  // has 309 digits before the point and tests the bound longestCsvLine.
  const double latencies[] = {0, 1, 23, 999, 1500, 65535, 123456789, 1e15, std::pow(10.0, 308)};
  for (const Case& time : times) {
    for (const double latency : latencies) {
      for (const bool isSuccess : {true, false}) {
        const std::string line = csvLine(time.time, latency, isSuccess);
        ASSERT_TRUE(line.ends_with('\n'));
        ASSERT_LE(line.size(), longestCsvLine);
        // The parser takes a line without its newline, so the final '\n' is cut off first.
        const auto entry = parseCsvLine(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(entry) << line;
        // A lost probe reads back as -1 whatever latency was passed in.
        EXPECT_EQ(*entry, (CsvEntry{time.secondOfDay, isSuccess ? latency : -1.0})) << line;
      }
    }
  }
}

TEST(LogFormat, EveryNameTheMonitorWritesReadsBack) {
  const std::string_view targets[] = {"192.168.1.1", "host:8080", "2400:3200::1", "",
                                      "a_b",         "中文.例子", "x*?\"<>|y"};
  for (const std::string_view target : targets) {
    for (const bool forWindows : {false, true}) {
      const std::string name = logFileName(target, "2026_02_28", forWindows);
      const auto parsed = parseLogFileName(name);
      ASSERT_TRUE(parsed) << name;
      EXPECT_EQ(parsed->day, dayNumber(2026, 2, 28));
      EXPECT_EQ(name, "ping_" + parsed->target + "_2026_02_28.csv");
    }
  }
  EXPECT_EQ(parseLogFileName("ping_192_168_1_1_2026_12_14.csv"),
            (LogFileName{"192_168_1_1", dayNumber(2026, 12, 14)}));
  // Each name breaks one rule: a real date, the extension, a target between prefix and date, the
  // prefix, underscores in the date, a four-digit year, no day before 1970.
  for (const char* bad :
       {"ping_x_2026_02_30.csv", "ping_x_2026_12_14.txt", "ping_2026_12_14.csv", "x_2026_12_14.csv",
        "ping_x_2026-12-14.csv", "ping_x_26_12_14.csv", "ping_x_1969_12_31.csv"}) {
    EXPECT_FALSE(parseLogFileName(bad)) << bad;
  }
}

TEST(LogFormat, LinesSavedByOtherProgramsOrMangled) {
  // One trailing '\r' is accepted, as CRLF files leave it; two are refused below. 12:00:03 is 12 *
  // 3600 + 3 = 43203.
  EXPECT_EQ(parseCsvLine("12:00:03,23.00\r"), (CsvEntry{43203, 23}));
  for (const char* bad :
       {"", "Timestamp,Latency_ms", "24:00:00,1.00", "12:60:00,1.00", "12:00:03,23.0",
        "12:00:03,abc", "12:00:03,23.00\r\r", "12:00:03;23.00", "1:00:03,23.00", "12:00:03,-2.00",
        "12:00:03,+1.00", "12:00:03,1.00,x", " 12:00:03,1.00"}) {
    EXPECT_FALSE(parseCsvLine(bad)) << bad;
  }
}

}  // namespace
}  // namespace ombrilo
