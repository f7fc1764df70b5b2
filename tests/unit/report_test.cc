#include <gtest/gtest.h>

#include "report/analyse/analysis.h"
#include "report/analyse/headline.h"
#include "report/analyse/incidents.h"
#include "report/analyse/timeline.h"
#include "report/page/html_page.h"
#include "report/page/json_output.h"
#include "report/read/log_data.h"

namespace ombrilo::report {
namespace {

const std::int64_t day = dayNumber(2026, 12, 14);
std::int64_t at(int hour, int minute, int second) {
  return day * 86400 + hour * 3600 + minute * 60 + second;
}

TEST(ReportFiles, IsoDates) {
  EXPECT_EQ(isoDate(day), "2026-12-14");
  EXPECT_EQ(parseIsoDate("2024-02-29"), dayNumber(2024, 2, 29));
  for (const char* bad : {"2026-13-01", "2026-02-30", "2026_02_01", "26-02-01", ""}) {
    EXPECT_FALSE(parseIsoDate(bad)) << bad;
  }
}

TEST(ReportFiles, TargetsReadBackAsAddressesOnlyWhenUnambiguous) {
  const std::pair<const char*, const char*> cases[] = {
      {"192_168_1_1", "192.168.1.1"}, {"10_0_0_255", "10.0.0.255"},
      {"256_1_1_1", "256_1_1_1"},     {"1_2_3", "1_2_3"},
      {"1_2_3_4_5", "1_2_3_4_5"},     {"01_2_3_4", "01_2_3_4"},
      {"example_com", "example_com"}, {"", ""},
      {"1__2_3", "1__2_3"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(displayTarget(name), shown) << name;
}

TEST(ReportFiles, FilesSkipWhatDoesNotParseAndMoveTheMidnightLine) {
  std::vector<Probe> probes;
  const std::string file =
      "Timestamp,Latency_ms\n23:59:54,5.00\ngarbage\nTimestamp,Latency_ms\n23:59:57,-1.00\n00:00:"
      "00,7.00\n00:00:0";
  EXPECT_EQ(parseLogFile(file, day, probes), 3u);  // garbage, second header, partial last line
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].time, at(23, 59, 54));
  EXPECT_TRUE(probes[1].lost());
  EXPECT_EQ(probes[2].time, at(24, 0, 0));  // belongs to the next day
  EXPECT_EQ(probes[2].latency, 7.0);

  // A file cannot reach further than into the next day, however its times run.
  probes.clear();
  parseLogFile("23:59:59,1.00\n00:00:01,1.00\n23:59:59,1.00\n00:00:01,1.00\n", day, probes);
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[3].time, at(24, 0, 1));
}

std::vector<Probe> series(std::int64_t start, const std::vector<double>& latencies, int step = 3) {
  std::vector<Probe> probes;
  for (std::size_t i = 0; i < latencies.size(); ++i) {
    probes.push_back({start + static_cast<std::int64_t>(i) * step, latencies[i]});
  }
  return probes;
}

TEST(ReportAnalysis, CountsPercentilesAndJitter) {
  const auto a = analyse("t", series(at(8, 0, 0), {10, 20, -1, 30, 40, -1, -1, 10}));
  EXPECT_EQ(a.probes, 8);
  EXPECT_EQ(a.answered, 5);
  EXPECT_DOUBLE_EQ(a.lossPercent(), 37.5);
  ASSERT_TRUE(a.latency);
  EXPECT_EQ(a.latency->min, 10);
  EXPECT_EQ(a.latency->max, 40);
  EXPECT_DOUBLE_EQ(a.latency->average, 22);
  EXPECT_EQ(a.latency->p50, 20);  // nearest rank: 3rd of 10 10 20 30 40
  EXPECT_EQ(a.latency->p95, 40);
  // |20-10| + |30-20| + |40-30| + |10-40|, over four steps between answers
  EXPECT_DOUBLE_EQ(a.latency->jitter, 15);
  EXPECT_EQ(a.hours[8].probes, 8);
  EXPECT_EQ(a.hours[8].lost, 3);
  EXPECT_FALSE(analyse("t", series(at(8, 0, 0), {-1, -1})).latency);
}

TEST(ReportAnalysis, PercentilesByNearestRank) {
  LatencyCounts hundred;
  for (int i = 100; i >= 1; --i) hundred.add(i);
  EXPECT_EQ(hundred.percentile(0.50), 50);
  EXPECT_EQ(hundred.percentile(0.95), 95);
  EXPECT_EQ(hundred.percentile(0.99), 99);
  LatencyCounts one;
  one.add(7.25);
  EXPECT_EQ(one.percentile(0.99), 7.25);
  LatencyCounts repeated;  // few distinct values, many probes
  for (int i = 0; i < 1000; ++i) repeated.add(i < 960 ? 2 : 40);
  EXPECT_EQ(repeated.percentile(0.95), 2);
  EXPECT_EQ(repeated.percentile(0.99), 40);
}

TEST(ReportAnalysis, OutagesAndGapsAreKeptApart) {
  std::vector<Probe> probes = series(at(9, 0, 0), {5, -1, -1, 5, -1});
  // The monitor stops for a minute while the host is down, then finds it down again.
  const auto later = series(at(9, 1, 12), {-1, -1, 5});
  probes.insert(probes.end(), later.begin(), later.end());
  const auto a = analyse("t", probes, 1);  // every lost probe an outage
  ASSERT_EQ(a.outages.size(), 3u);
  EXPECT_EQ(a.outages[0].start, at(9, 0, 3));
  EXPECT_EQ(a.outages[0].end, at(9, 0, 9));
  EXPECT_EQ(a.outages[0].probesLost, 2);
  EXPECT_EQ(a.outages[1].probesLost, 1);  // ended by the gap, not joined across it
  EXPECT_EQ(a.outages[2].start, at(9, 1, 12));
  EXPECT_EQ(a.outages[2].duration(), 6);
  ASSERT_EQ(a.gaps.size(), 1u);
  EXPECT_EQ(a.gaps[0].start, at(9, 0, 12));
  EXPECT_EQ(a.gaps[0].end, at(9, 1, 12));
  // By default shorter runs than three are scattered loss, never outages.
  const auto scattered = analyse("t", probes);
  EXPECT_TRUE(scattered.outages.empty());
  EXPECT_EQ(scattered.scatteredLost, 5);
  EXPECT_EQ(scattered.scatteredRuns, 3);
  EXPECT_EQ(scattered.hours[9].scatteredLost, 5);
  // Six seconds between probes (one missed tick) is still no gap.
  EXPECT_TRUE(analyse("t", series(at(9, 0, 0), {5, 5}, 6)).gaps.empty());
  EXPECT_EQ(analyse("t", series(at(9, 0, 0), {5, 5}, 7)).gaps.size(), 1u);
}

// A share is never shown as all or nothing unless it is.
TEST(ReportAnalysis, SharesNeverRoundToAllOrNothing) {
  const std::tuple<std::int64_t, std::int64_t, const char*> cases[] = {
      {1, 3, "33.33"},      {0, 5, "0.00"},
      {5, 5, "100.00"},     {99999, 100000, "99.999"},
      {1, 100000, "0.001"}, {999999999, 1000000000, "99.9999999"},
      {0, 0, "0.00"},
  };
  for (const auto& [part, whole, text] : cases) {
    EXPECT_EQ(percentText(part, whole), text) << part << " of " << whole;
  }
}

// Outages count on the day of their first lost probe, midnight included,
// and their time goes to the days they cover.
TEST(ReportAnalysis, OutagesCountOnTheDayTheyBegan) {
  struct Case {
    std::int64_t start;
    std::vector<double> latencies;
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> days;  // began, went on, s
  };
  const Case cases[] = {
      {at(0, 0, 0), {-1, -1, -1, 5}, {{1, 0, 9}}},
      {at(23, 59, 57), {-1, -1, -1, 5}, {{1, 0, 3}, {0, 1, 6}}},
      {at(23, 59, 48), {5, -1, -1, -1}, {{1, 0, 9}}},  // ends at midnight
      {at(23, 59, 54), {5, -1, -1, -1, 5}, {{1, 0, 3}, {0, 1, 6}}},
      {at(23, 59, 49), {5, -1, -1, -1, 5}, {{1, 0, 8}, {0, 1, 1}}},  // its last interval
  };
  for (const Case& c : cases) {
    const TargetAnalysis a = analyse("t", series(c.start, c.latencies));
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> days;
    for (const DayFigures& d : a.days)
      days.emplace_back(d.outages, d.outagesContinued, d.outageSeconds);
    EXPECT_EQ(days, c.days) << localTimestamp(c.start);
  }
}

// A clock set back over midnight within an outage: the day it returns to
// is counted from where the run had got to, never backwards.
TEST(ReportAnalysis, AnOutageAcrossAStepBackOverMidnightSplitsWithoutNegativeTime) {
  const std::int64_t next = (day + 1) * 86400;
  const std::vector<Probe> probes = {
      {next + 1, -1, 1000},             // 00:00:01 of the next day
      {next + 4, -1, 1003},             // 00:00:04
      {day * 86400 + 86390, -1, 1006},  // the clock set back to 23:59:50
      {day * 86400 + 86393, 5, 1009},
  };
  const TargetAnalysis a = analyse("t", probes);
  ASSERT_EQ(a.outages.size(), 1u);
  std::int64_t total = 0;
  for (const DayFigures& d : a.days) {
    EXPECT_GE(d.outageSeconds, 0) << isoDate(d.day);
    total += d.outageSeconds;
  }
  EXPECT_EQ(total, a.outages[0].duration());
}

// The hour with the most loss, named as the hour it is.
TEST(ReportHeadline, WorstHourIsAnHourLong) {
  const std::pair<int, const char*> cases[] = {
      {0, "00:00–01:00"}, {10, "10:00–11:00"}, {23, "23:00–24:00"}};
  for (const auto& [hour, text] : cases) {
    Report report;
    report.targets.resize(1);
    report.targets[0].analysis = analyse("8.8.8.8", series(at(hour, 0, 0), {5, -1, 5, 5}));
    const Headline h = headline(report);
    EXPECT_NE(h.english.find(std::string("loss was highest ") + text), std::string::npos)
        << h.english;
    EXPECT_NE(h.chinese.find(std::string("丢包最多的时段是 ") + text), std::string::npos);
  }
}

// Paths from Windows hold backslashes, names may hold quotes: the JSON stays valid.
TEST(ReportPage, JsonEscapesBackslashesAndQuotes) {
  Report report;
  report.notLogFiles = {"C:\\logs\\a \"b\".txt"};
  EXPECT_NE(renderJson(report).find(R"("C:\\logs\\a \"b\".txt")"), std::string::npos);
}

TEST(ReportTimeline, ColumnsHoldRangeAndMedian) {
  const auto probes = series(at(0, 0, 0), {1, 9, 5, -1, -1, -1});
  const auto columns = downsample(probes, at(0, 0, 0), at(0, 0, 18), 2);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].probes, 3);
  EXPECT_EQ(columns[0].min, 1);
  EXPECT_EQ(columns[0].median, 5);
  EXPECT_EQ(columns[0].max, 9);
  EXPECT_FALSE(columns[1].answered());
  EXPECT_EQ(columns[1].lost, 3);
  // Of an even count, the mean of the two in the middle.
  const auto even = downsample(series(at(0, 0, 0), {1, 9, 5, 4}), at(0, 0, 0), at(0, 0, 12), 1);
  EXPECT_EQ(even[0].median, 4.5);
}

// 01:59:57 then 03:00:00, 3 s apart in real time: daylight saving began. The
// hour between is no stretch without data; a real gap of an hour still is.
TEST(ReportTimeline, AnHourTheClockSkippedIsMarkedAsSuch) {
  const auto probe = [](std::int64_t time, std::int64_t real) {
    Probe p{time, 5.0};
    p.elapsed = real;
    return p;
  };
  TimelineBuilder springForward(at(0, 0, 0), at(24, 0, 0), 24);
  springForward.add(probe(at(1, 59, 57), 1000));
  springForward.add(probe(at(3, 0, 0), 1003));
  const auto columns = springForward.finish();
  EXPECT_FALSE(columns[1].clockSkipped);
  EXPECT_TRUE(columns[2].clockSkipped);
  EXPECT_EQ(columns[2].probes, 0);
  EXPECT_FALSE(columns[3].clockSkipped);
  EXPECT_EQ(columns[3].probes, 1);

  TimelineBuilder gap(at(0, 0, 0), at(24, 0, 0), 24);
  gap.add(probe(at(1, 59, 57), 1000));
  gap.add(probe(at(3, 0, 0), 1000 + 3603));
  for (const TimelineColumn& column : gap.finish()) EXPECT_FALSE(column.clockSkipped);
}

TEST(ReportPage, TargetsFromFileNamesStayText) {
  Report report;
  report.targets.push_back({});
  report.targets[0].nameTarget = "<script>alert(1)</script>";
  report.targets[0].analysis =
      analyse("<script>alert(1)</script>\"'&", series(at(0, 0, 0), {5, -1}));
  report.targets[0].timeline =
      downsample(series(at(0, 0, 0), {5, -1}), at(0, 0, 0), at(24, 0, 0), 100);
  report.windowStart = at(0, 0, 0);
  report.windowEnd = at(24, 0, 0);
  const std::string html = renderHtml(report);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"), std::string::npos);
}

// The worst the page can be given: more targets than it charts, each with a
// long window of days that all differ hour by hour, thousands of outages and
// stretches without data, and thousands of incidents with every target in
// them. The page stays within the size the README promises.
TEST(ReportPage, SizeIsBoundedWhateverTheLogsHold) {
  constexpr std::size_t targets = 150;
  Report report;
  report.windowStart = at(0, 0, 0) - 3650 * 86400;
  report.windowEnd = at(0, 0, 0);
  report.dataStart = report.windowStart;
  report.dataEnd = report.windowEnd;
  for (std::size_t t = 0; t < targets; ++t) {
    TargetData data;
    data.nameTarget = "host-" + std::string(40, 'x') + std::to_string(t) + ".example";
    data.files = 3650;
    TargetAnalysis& a = data.analysis;
    a.target = a.name = data.nameTarget;
    a.probes = 3650 * 28800;
    a.answered = a.probes / 2 + static_cast<std::int64_t>(t);
    a.latency = LatencyFigures{1.5, 20.25, 9999.5, 20.5, 80.5, 400.5, 7.5};
    a.wholeMilliseconds = false;
    a.first = report.windowStart;
    a.last = report.windowEnd - 3;
    for (std::int64_t d = 0; d < 3650; ++d) {
      DayFigures figures;
      figures.day = dayOf(report.windowStart) + d;
      figures.probes = 28800;
      figures.lost = 1000 + d;
      figures.outages = 3;
      figures.outagesContinued = 1;
      figures.p95 = 88.5;
      for (std::size_t h = 0; h < 24; ++h) {
        figures.hours[h] = {1200, static_cast<std::int32_t>((h + d) % 3 * 60),
                            static_cast<float>(10 + (h + d) % 5 * 40)};
      }
      a.days.push_back(figures);
    }
    for (std::int64_t i = 0; i < 5000; ++i) {
      const std::int64_t start = report.windowStart + i * 60000;
      a.outages.push_back({start, start + 60 + i, 20 + i / 3, start, start + 60 + i});
      a.gaps.push_back({start + 30000, start + 30010 + i, start + 30000, start + 30010 + i});
    }
    for (int c = 0; c < timelineColumns; ++c) {
      data.timeline.push_back({100, c % 4 * 25, static_cast<float>(c % 7),
                               20.5f + static_cast<float>(c % 13), 900.5f + static_cast<float>(c)});
    }
    report.targets.push_back(std::move(data));
  }
  for (std::int64_t i = 0; i < 5000; ++i) {
    Incident incident;
    incident.start = incident.realStart = report.windowStart + i * 60000;
    incident.end = incident.realEnd = incident.start + 60 + i;
    for (std::size_t t = 0; t < targets; ++t) {
      if (t % 3 == 0) incident.down.push_back(t);
      if (t % 3 == 1) incident.answering.push_back(t);
      if (t % 3 == 2) incident.partly.push_back({t, 20, 13});
    }
    report.incidents.push_back(incident);
  }
  for (int v = 0; v < 12; ++v) {
    IncidentView view{report.windowStart,
                      report.windowStart + 600,
                      report.windowStart - 3600,
                      report.windowStart + 4200,
                      {}};
    for (int t = 0; t < 3; ++t) view.timelines.push_back(report.targets[0].timeline);
    report.incidentViews.push_back(view);
  }
  EXPECT_LT(renderHtml(report).size(), std::size_t{8} << 20);
}

}  // namespace
}  // namespace ombrilo::report
