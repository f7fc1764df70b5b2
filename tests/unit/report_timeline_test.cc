// One real timeline for every figure: clock steps, daylight-saving days and
// offsets from UTC must give the same facts wherever the report is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "common/local_time.h"
#include "report/analyse/headline.h"
#include "report/page/html_page.h"
#include "report/page/json_output.h"
#include "report/read/log_collection.h"
#include "time_zone.h"

namespace ombrilo::report {
namespace {
namespace fs = std::filesystem;

class RealTimelineReport : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("ombrilo-timeline-" + std::to_string(std::random_device{}()));
  }
  void TearDown() override { fs::remove_all(root_); }

  // Files named in `files`, each with the header and `lines`.
  Report read(const std::map<std::string, std::string>& files, ZoneRule zone = {},
              std::optional<std::int64_t> onlyDay = {}) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const auto& [name, lines] : files) {
      std::ofstream(root_ / name, std::ios::binary) << "Timestamp,Latency_ms\n" << lines;
    }
    Collection c =
        collect({.paths = {root_.string()}, .fromDay = onlyDay, .toDay = onlyDay, .zone = zone});
    Report report;
    static_cast<LogContents&>(report) = std::move(c);
    return report;
  }

  fs::path root_;
};

std::vector<std::int64_t> durations(const TargetAnalysis& a) {
  std::vector<std::int64_t> seconds;
  for (const Outage& o : a.outages) seconds.push_back(o.duration());
  return seconds;
}

std::vector<std::int64_t> dayOutageSeconds(const TargetAnalysis& a) {
  std::vector<std::int64_t> seconds;
  for (const DayFigures& d : a.days) seconds.push_back(d.outageSeconds);
  return seconds;
}

TEST_F(RealTimelineReport, DurationsDaysAndShownTimesFollowTheRealTimeline) {
  struct Case {
    const char* name;
    const char* zone;
    std::map<std::string, std::string> files;
    std::vector<std::int64_t> outages, dayOutages;
    const char* first;
    const char* last;
    const char* shownEnd;  // of the first outage, as the page shows it
  };
  const std::string stepThenMidnight[] = {
      "10:00:03,5.00\n09:59:55,5.00\n23:59:54,-1.00\n23:59:57,-1.00\n",
      "00:00:00,-1.00\n00:00:03,5.00\n"};
  const Case cases[] = {
      {"a step back, then an outage over midnight (it crashed)",
       "UTC0",
       {{"ping_8_8_8_8_2026_03_10.csv", stepThenMidnight[0]},
        {"ping_8_8_8_8_2026_03_11.csv", stepThenMidnight[1]}},
       {9},
       {6, 3},
       "2026-03-10 10:00:03",
       "2026-03-11 00:00:03",
       "2026-03-11 00:00:03"},
      {"the same at +08:00",
       shanghaiRules,
       {{"ping_8_8_8_8_2026_03_10.csv", stepThenMidnight[0]},
        {"ping_8_8_8_8_2026_03_11.csv", stepThenMidnight[1]}},
       {9},
       {6, 3},
       "2026-03-10 10:00:03",
       "2026-03-11 00:00:03",
       "2026-03-11 00:00:03"},
      {"10 min back, then 5 lost over the next midnight",
       shanghaiRules,
       {{"ping_t_2026_03_10.csv",
         "12:00:00,5.00\n12:00:03,5.00\n11:50:06,5.00\n23:59:54,-1.00\n"
         "23:59:57,-1.00\n"},
        {"ping_t_2026_03_11.csv",
         "00:00:00,-1.00\n00:00:03,-1.00\n00:00:06,-1.00\n00:00:09,5.00\n"}},
       {15},
       {6, 9},
       "2026-03-10 12:00:00",
       "2026-03-11 00:00:09",
       "2026-03-11 00:00:09"},
      {"an outage across the spring change",
       berlinRules,
       {{"ping_t_2026_03_29.csv",
         "01:59:51,5.00\n01:59:54,-1.00\n01:59:57,-1.00\n03:00:00,-1.00\n"
         "03:00:03,-1.00\n03:00:06,5.00\n"}},
       {12},
       {12},
       "2026-03-29 01:59:51",
       "2026-03-29 03:00:06",
       "2026-03-29 03:00:06"},
      {"an outage ending across the spring change ends at a time that happened",
       berlinRules,
       {{"ping_t_2026_03_29.csv",
         "01:59:48,5.00\n01:59:51,-1.00\n01:59:54,-1.00\n"
         "01:59:57,-1.00\n03:00:00,5.00\n"}},
       {9},
       {9},
       "2026-03-29 01:59:48",
       "2026-03-29 03:00:00",
       "2026-03-29 03:00:00"},
      {"an outage across the autumn change ends the second time round",
       berlinRules,
       {{"ping_t_2026_10_25.csv",
         "02:59:51,5.00\n02:59:54,-1.00\n02:59:57,-1.00\n02:00:00,-1.00\n"
         "02:00:03,-1.00\n02:00:06,5.00\n"}},
       {12},
       {12},
       "2026-10-25 02:59:51",
       "2026-10-25 02:00:06",
       "2026-10-25 02:00:06 (second time, after the clock went back"},
      {"a day's outage time across a step back",
       "UTC0",
       {{"ping_t_2026_06_01.csv",
         "10:00:00,5.00\n10:00:03,-1.00\n10:00:06,-1.00\n10:00:09,-1.00\n10:00:12,-1.00\n"
         "10:00:15,-1.00\n10:00:18,-1.00\n10:00:21,5.00\n09:59:24,-1.00\n09:59:27,-1.00\n"
         "09:59:30,-1.00\n09:59:33,5.00\n"}},
       {18, 9},
       {27},
       "2026-06-01 10:00:00",
       "2026-06-01 09:59:33",
       "2026-06-01 10:00:21"},
  };
  for (const Case& c : cases) {
    const TimeZone zone(c.zone);
    const Report report = read(c.files);
    ASSERT_EQ(report.targets.size(), 1u) << c.name;
    const TargetAnalysis& a = report.targets[0].analysis;
    EXPECT_EQ(durations(a), c.outages) << c.name;
    EXPECT_EQ(dayOutageSeconds(a), c.dayOutages) << c.name;
    EXPECT_EQ(localTimestamp(a.first), c.first) << c.name;
    EXPECT_EQ(localTimestamp(a.last), c.last) << c.name;
    const std::string html = renderHtml(report);
    EXPECT_NE(html.find(std::string("<td>") + c.shownEnd), std::string::npos) << c.name;
    const std::string json = renderJson(report);
    EXPECT_NE(json.find(std::string("\"lastProbe\": \"") + c.last), std::string::npos) << c.name;
  }
}

// An outage that began in the hour the clock went through twice, the
// second time: the headline says which time it was, in both languages.
TEST_F(RealTimelineReport, AStartInTheRepeatedHourSaysWhichTimeItWas) {
  const TimeZone zone(berlinRules);
  const Report report = read({{"ping_t_2026_10_25.csv",
                               "02:59:57,5.00\n02:00:00,-1.00\n02:00:03,-1.00\n"
                               "02:00:06,-1.00\n02:00:09,5.00\n"}});
  const Headline h = headline(report);
  EXPECT_NE(h.english.find("from 02:00 (the second time, after the clock went back)"),
            std::string::npos)
      << h.english;
  EXPECT_NE(h.chinese.find("02:00（时钟回拨后第二次） 开始"), std::string::npos) << h.chinese;
  // And the incident's row and the JSON.
  EXPECT_NE(renderHtml(report).find("Start / 开始\">2026-10-25 02:00:00 (second time, after the "
                                    "clock went back"),
            std::string::npos);
  EXPECT_NE(renderJson(report).find("\"startSecondPass\": true, \"endSecondPass\": true, "
                                    "\"down\""),
            std::string::npos);
}

// Two monitors appending to one file write a second or two out of order:
// no clock step, and nothing stretched.
TEST_F(RealTimelineReport, TwoMonitorsOnOneFileMakeNoClockSteps) {
  const TimeZone zone(shanghaiRules);
  const Report report = read({{"ping_t_2026_06_01.csv",
                               "10:00:00,5.00\n10:00:01,-1.00\n10:00:03,-1.00\n10:00:02,-1.00\n"
                               "10:00:06,-1.00\n10:00:05,-1.00\n10:00:09,5.00\n10:00:08,5.00\n"}});
  const TargetData& data = report.targets.at(0);
  EXPECT_EQ(data.clockStepCount, 0u);
  EXPECT_EQ(durations(data.analysis), (std::vector<std::int64_t>{8}));
}

// Two monitors on one file through a disk stall: after the thaw each wrote
// its held lines as a block, so the times go back by the stall. The page says
// the file had two writers and names no clock step; one monitor that catches
// up after a pause now and then is still one writer, and its step is a step.
TEST_F(RealTimelineReport, AFileOfTwoMonitorsIsSaidToBeOneAndItsBlocksAreNoClockSteps) {
  const auto lines = [](int from, int to, int offset) {
    std::string text;
    for (int second = from; second < to; second += 3) {
      const int s = second + offset;
      text += "10:" + std::string(s / 60 < 10 ? "0" : "") + std::to_string(s / 60) + ":" +
              (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) + ",5.00\n";
    }
    return text;
  };
  std::string shared;
  for (int second = 0; second < 60; second += 3)
    shared += lines(second, second + 3, 0) + lines(second, second + 3, 1);
  shared += lines(60, 90, 0) + lines(60, 90, 1) + lines(90, 120, 0) + lines(90, 120, 1);
  const Report two = read({{"ping_t_2026_06_01.csv", shared}});
  EXPECT_EQ(two.targets.at(0).clockStepCount, 0u);
  EXPECT_EQ(two.targets.at(0).sharedFiles, std::vector<std::string>{"ping_t_2026_06_01.csv"});
  const std::string html = renderHtml(two);
  EXPECT_NE(html.find("Written by more than one monitor at a time"), std::string::npos);
  EXPECT_EQ(html.find("the clock was set back"), std::string::npos);

  // One monitor, three catch-ups after pauses, then the clock set back 20 s.
  const std::string one = lines(0, 30, 0) + "10:00:31,5.00\n" + lines(33, 60, 0) +
                          "10:01:01,5.00\n" + lines(63, 90, 0) + "10:01:31,5.00\n" +
                          lines(93, 120, 0) + lines(102, 150, 0);
  const Report single = read({{"ping_t_2026_06_01.csv", one}});
  EXPECT_EQ(single.targets.at(0).clockStepCount, 1u);
  EXPECT_TRUE(single.targets.at(0).sharedFiles.empty());

  // One monitor whose name lookups hang every other probe: a ping ended at
  // the next tick is stamped a moment before the quick one after it, so
  // half its lines come a second apart. Still one writer.
  std::string hanging;
  for (int second = 0; second < 120; second += 6) {
    hanging += lines(second + 2, second + 3, 0) + lines(second + 3, second + 4, 0);
  }
  const Report flapping = read({{"ping_t_2026_06_01.csv", hanging}});
  EXPECT_TRUE(flapping.targets.at(0).sharedFiles.empty());
  EXPECT_EQ(renderHtml(flapping).find("more than one monitor"), std::string::npos);
}

// The offset stated on the page and in the route files is the one of that
// moment, daylight saving and minutes included.
TEST(UtcOffset, StatedWithDaylightSavingAndMinutes) {
  const std::int64_t winter = dayNumber(2026, 1, 15) * 86400 + 12 * 3600;
  const std::int64_t summer = dayNumber(2026, 7, 15) * 86400 + 12 * 3600;
  const std::tuple<const char*, std::int64_t, const char*> cases[] = {
      {berlinRules, winter, "+01:00"},
      {berlinRules, summer, "+02:00"},
      {newYorkRules, winter, "-05:00"},
      {newYorkRules, summer, "-04:00"},
      {shanghaiRules, summer, "+08:00"},
      {"IST-5:30", summer, "+05:30"},
      {"NST3:30NDT,M3.2.0,M11.1.0", winter, "-03:30"},
      {"UTC0", winter, "+00:00"},
  };
  for (const auto& [rules, utc, offset] : cases) {
    const TimeZone zone(rules);
    EXPECT_EQ(utcOffsetAt(utc), offset) << rules;
  }
}

// A day of 23 hours is 23 hours long: its edges are no data by real time.
TEST_F(RealTimelineReport, WindowEdgesOnAChangeDayAreRealHours) {
  const TimeZone zone(berlinRules);
  const std::int64_t changeDay = dayNumber(2026, 3, 29);
  const Report report =
      read({{"ping_t_2026_03_29.csv", "10:00:00,5.00\n10:00:03,5.00\n"}}, {}, changeDay);
  const Headline h = headline(report);
  EXPECT_NE(h.english.find("3 s monitored (22 h 59 min without data)"), std::string::npos)
      << h.english;
  std::int64_t noData = 0;
  for (const Gap& gap : report.targets[0].analysis.gaps) noData += gap.duration();
  EXPECT_EQ(noData, 23 * 3600 - 3);
}

// Monitored is when any target had data: two targets one after the other
// cover both halves.
TEST_F(RealTimelineReport, MonitoredIsWhenAnyTargetHadData) {
  const TimeZone zone("UTC0");
  std::string first, second;
  for (int i = 0; i < 100; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "10:%02d:%02d,5.00\n", i * 3 / 60, i * 3 % 60);
    first += line;
    std::snprintf(line, sizeof line, "10:%02d:%02d,5.00\n", 5 + i * 3 / 60, i * 3 % 60);
    second += line;
  }
  const Report report = read({{"ping_a_2026_06_01.csv", first}, {"ping_b_2026_06_01.csv", second}});
  const Headline h = headline(report);
  // 10:00:00 to 10:09:57, in the hour 10:00 to 11:00.
  EXPECT_NE(h.english.find("9 min 57 s monitored (50 min without data)"), std::string::npos)
      << h.english;
}

// Who kept answering, in every zone: a router that answered every probe of
// the outage did; one whose monitor was off during it, or that was silent
// for 9 s of it, did not.
TEST_F(RealTimelineReport, WhoKeptAnsweringHoldsInEveryZone) {
  const auto probes = [](int from, int to, auto result) {
    std::string text;
    for (int t = from; t < to; t += 3) {
      char line[32];
      std::snprintf(line, sizeof line, "10:%02d:%02d,%s\n", t / 60, t % 60, result(t));
      text += line;
    }
    return text;
  };
  const auto answered = [](int) { return "5.00"; };
  // The public host loses every probe from 10:00:30 to 10:01:00.
  const std::string host =
      probes(0, 120, [](int t) { return t >= 30 && t < 60 ? "-1.00" : "5.00"; });
  const std::map<std::string, std::string> files = {
      {"ping_8_8_8_8_2026_12_14.csv", host},
      {"ping_192_168_1_1_2026_12_14.csv", probes(0, 120, answered)},
      {"ping_192_168_1_2_2026_12_14.csv", probes(0, 24, answered) + probes(66, 120, answered)},
      {"ping_192_168_1_3_2026_12_14.csv", probes(0, 39, answered) + probes(48, 120, answered)},
      {"ping_192_168_1_4_2026_12_14.csv", probes(31, 120, answered)},  // began a second late
      {"ping_192_168_1_5_2026_12_14.csv", probes(0, 58, answered)},    // ended 3 s early
  };
  struct Case {
    const char* name;
    const char* rules;
    ZoneRule zone;
  };
  const Case cases[] = {{"UTC", "UTC0", {}},
                        {"Shanghai", shanghaiRules, {}},
                        {"Berlin", berlinRules, {}},
                        {"New York", newYorkRules, {}},
                        {"fixed +05:30", "UTC0", {.fixedOffset = 5 * 3600 + 1800}},
                        {"fixed -03:00", shanghaiRules, {.fixedOffset = -3 * 3600}}};
  for (const Case& c : cases) {
    const TimeZone zone(c.rules);
    const Report report = read(files, c.zone);
    ASSERT_EQ(report.incidents.size(), 1u) << c.name;
    const Incident& incident = report.incidents[0];
    std::vector<std::string> answering;
    for (const std::size_t i : incident.answering)
      answering.push_back(report.targets[i].nameTarget);
    EXPECT_EQ(answering, (std::vector<std::string>{"192_168_1_1", "192_168_1_4", "192_168_1_5"}))
        << c.name;
    const Headline h = headline(report);
    EXPECT_NE(h.english.find("while \u2068192.168.1.1\u2069, \u2068192.168.1.4\u2069, "
                             "\u2068192.168.1.5\u2069 kept answering"),
              std::string::npos)
        << c.name << ": " << h.english;
  }
}

// Generated logs: several days, clock steps of seconds to minutes both
// ways, outages over midnight and across changes of daylight saving, in
// several zones. Whatever the input, no duration is negative, the day
// figures add up to the totals, and the page lists every outage it counts.
TEST_F(RealTimelineReport, GeneratedLogsGiveFiguresThatAddUp) {
  const char* zones[] = {"UTC0", shanghaiRules, berlinRules, newYorkRules};
  const std::int64_t starts[] = {dayNumber(2026, 3, 28), dayNumber(2026, 10, 24),
                                 dayNumber(2026, 3, 7), dayNumber(2026, 10, 31),
                                 dayNumber(2026, 6, 30)};
  std::mt19937 random(20261215);
  for (int round = 0; round < 60; ++round) {
    const char* rules = zones[round % 4];
    const TimeZone zone(rules);
    // Real time from the evening before a change, the local clock `error` off it.
    std::int64_t real = starts[round % 5] * 86400 + 22 * 3600 - 3600 * (round % 3);
    std::int64_t error = 0;
    std::map<std::string, std::string> files;
    bool lost = false;
    for (int i = 0; i < 3000; ++i) {
      const auto roll = random() % 1000;
      if (roll < 4) error -= 1 + static_cast<std::int64_t>(random() % 900);  // set back
      if (roll >= 4 && roll < 6) error += 1 + static_cast<std::int64_t>(random() % 900);
      if (roll >= 6 && roll < 9) real += static_cast<std::int64_t>(random() % 7200);  // off
      if (roll % 50 == 0) lost = !lost;
      real += roll < 980 ? 3 : 4 + static_cast<std::int64_t>(random() % 5);
      const auto stamp = static_cast<std::time_t>(real + error);
      std::tm local{};
      localtime_r(&stamp, &local);
      char name[64], line[32];
      std::snprintf(name, sizeof name, "ping_t_%04d_%02d_%02d.csv", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday);
      std::snprintf(line, sizeof line, "%02d:%02d:%02d,%s\n", local.tm_hour, local.tm_min,
                    local.tm_sec, lost || roll % 7 == 0 ? "-1.00" : "5.00");
      files[name] += line;
    }
    const Report report = read(files);
    const std::string context = std::string(rules) + ", round " + std::to_string(round);
    ASSERT_EQ(report.targets.size(), 1u) << context;
    const TargetAnalysis& a = report.targets[0].analysis;
    std::int64_t outageTime = 0;
    for (const Outage& o : a.outages) {
      EXPECT_GE(o.duration(), 0) << context;
      outageTime += o.duration();
    }
    std::int64_t noData = 0;
    for (const Gap& g : a.gaps) {
      EXPECT_GE(g.duration(), 0) << context;
      noData += g.duration();
    }
    EXPECT_LE(noData, a.realTo - a.realFrom) << context;
    std::int64_t probes = 0, dayLost = 0, dayOutages = 0, dayOutageTime = 0;
    for (const DayFigures& d : a.days) {
      EXPECT_GE(d.outageSeconds, 0) << context;
      probes += d.probes;
      dayLost += d.lost;
      dayOutages += d.outages;
      dayOutageTime += d.outageSeconds;
    }
    EXPECT_EQ(probes, a.probes) << context;
    EXPECT_EQ(dayLost, a.lost()) << context;
    EXPECT_EQ(dayOutages, static_cast<std::int64_t>(a.outages.size())) << context;
    EXPECT_EQ(dayOutageTime, outageTime) << context;
    for (const Incident& incident : report.incidents) EXPECT_GE(incident.duration(), 0) << context;
    const std::string html = renderHtml(report);
    EXPECT_NE(html.find("(" + std::to_string(a.outages.size()) + ")</h3>"), std::string::npos)
        << context;
    EXPECT_EQ(html.find("monitored (-"), std::string::npos) << context;
    EXPECT_EQ(html.find("<td>-"), std::string::npos) << context;
  }
}

}  // namespace
}  // namespace ombrilo::report
