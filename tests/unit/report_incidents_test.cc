// Outages versus scattered loss, incidents across targets, and which
// addresses are the user's own network side.
#include <gtest/gtest.h>

#include "report/analyse/analysis.h"
#include "report/analyse/incidents.h"

namespace ombrilo::report {
namespace {

const std::int64_t eveningStart = dayNumber(2026, 3, 7) * 86400 + 20 * 3600;

// Probes every 3 s from `at`: 'o' answered, 'x' lost, '.' no probe.
std::vector<Probe> probes(std::int64_t at, std::string_view pattern) {
  std::vector<Probe> result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '.') continue;
    result.push_back({at + static_cast<std::int64_t>(i) * 3, pattern[i] == 'x' ? -1.0 : 5.0});
  }
  return result;
}

// The incidents of series held in memory, with every probe counted.
std::vector<Incident> incidentsOf(const std::vector<const TargetAnalysis*>& series,
                                  const std::vector<std::vector<Probe>>& probesOf) {
  IncidentList incidents = mergeIncidents(series);
  std::vector<IncidentProbeCounter> counters = IncidentProbeCounter::forEach(incidents, series);
  for (std::size_t i = 0; i < series.size(); ++i) {
    for (const Probe& probe : probesOf[i]) counters[i].add(probe);
    counters[i].finish();
  }
  return {incidents.begin(), incidents.end()};
}

TEST(OutageSplit, RunsBelowTheMinimumAreScatteredLoss) {
  struct Case {
    std::string_view pattern;
    int minOutage;
    std::size_t outages;
    std::int64_t scatteredLost;
    std::int64_t scatteredRuns;
  };
  const Case cases[] = {
      {"oxxo", 3, 0, 2, 1},        {"oxxxo", 3, 1, 0, 0},   {"xxx", 3, 1, 0, 0},
      {"xxx", 4, 0, 3, 1},         {"oxoxoxo", 3, 0, 3, 3}, {"oxo", 1, 1, 0, 0},
      {"ox....xxo", 3, 0, 3, 2},  // a gap ends a run: 1 and 2, not 3
      {"oxxxxxxxxxo", 3, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const TargetAnalysis a = analyse("t", probes(eveningStart, c.pattern), c.minOutage);
    EXPECT_EQ(a.outages.size(), c.outages) << c.pattern << " / " << c.minOutage;
    EXPECT_EQ(a.scatteredLost, c.scatteredLost) << c.pattern << " / " << c.minOutage;
    EXPECT_EQ(a.scatteredRuns, c.scatteredRuns) << c.pattern << " / " << c.minOutage;
  }
}

// 23:00 to 05:00 lost: each day holds only its own part of the outage.
TEST(OutageSplit, AnOutageOfHoursAcrossMidnightIsSplitByDay) {
  const std::int64_t eleven = dayNumber(2026, 3, 7) * 86400 + 23 * 3600;
  const std::string pattern = "o" + std::string(6 * 1200, 'x') + "o";
  const TargetAnalysis a = analyse("t", probes(eleven - 3, pattern));
  ASSERT_EQ(a.days.size(), 2u);
  EXPECT_EQ(a.days[0].outageSeconds, 3600);
  EXPECT_EQ(a.days[1].outageSeconds, 5 * 3600);
  EXPECT_LE(a.days[0].outageSeconds, a.days[0].monitoredMinutes * 60);
}

TEST(OutageSplit, DaysCountProbesMinutesAndOutages) {
  // 23:59:00 to 00:00:57: 20 probes on each day, an outage across midnight.
  std::string pattern(40, 'o');
  for (int i = 18; i < 24; ++i) pattern[static_cast<std::size_t>(i)] = 'x';
  const std::int64_t beforeMidnight = dayNumber(2026, 3, 7) * 86400 + 86400 - 60;
  const TargetAnalysis a = analyse("t", probes(beforeMidnight, pattern));
  ASSERT_EQ(a.days.size(), 2u);
  EXPECT_EQ(a.days[0].probes, 20);
  EXPECT_EQ(a.days[0].lost, 2);
  EXPECT_EQ(a.days[0].outages, 1);  // counted on the day it began
  EXPECT_EQ(a.days[0].outagesContinued, 0);
  EXPECT_EQ(a.days[0].outageSeconds, 6);  // 23:59:54 to midnight
  EXPECT_EQ(a.days[1].outages, 0);
  EXPECT_EQ(a.days[1].outagesContinued, 1);
  EXPECT_EQ(a.days[1].outageSeconds, 12);  // to 00:00:12
  EXPECT_EQ(a.days[1].lost, 4);
  EXPECT_EQ(a.days[0].monitoredMinutes, 1);
  EXPECT_EQ(a.days[1].monitoredMinutes, 1);
  EXPECT_EQ(a.days[1].answeredMinutes, 1);
  EXPECT_EQ(a.days[0].p95, 5);
}

TEST(Incidents, OverlappingOutagesMergeAndOthersAreCheckedForAnswers) {
  // Router, ISP DNS, remote host; each pattern from the same start.
  const std::vector<std::vector<Probe>> logs = {probes(eveningStart, "ooooooooooooooooooooo"),
                                                probes(eveningStart, "oooxxxxxooooooxxxxooo"),
                                                probes(eveningStart, "ooooxxxxxxoooooxxxooo")};
  const auto router = analyse("192.168.1.1", logs[0]);
  const auto dns = analyse("202.96.128.86", logs[1]);
  const auto remote = analyse("example.com", logs[2]);
  const std::vector<const TargetAnalysis*> series{&router, &dns, &remote};
  const auto incidents = incidentsOf(series, logs);
  ASSERT_EQ(incidents.size(), 2u);
  EXPECT_EQ(incidents[0].start, eveningStart + 9);
  EXPECT_EQ(incidents[0].end, eveningStart + 30);
  EXPECT_EQ(incidents[0].down, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(incidents[0].answering, (std::vector<std::size_t>{0}));
  EXPECT_NE(incidentVerdict(incidents[0], series)
                .find(isolated("192.168.1.1") +
                      " (your own network side) kept answering: the break was beyond it"),
            std::string::npos);
  EXPECT_EQ(incidents[1].start, eveningStart + 42);
  EXPECT_EQ(incidents[1].end, eveningStart + 54);

  const auto routerDown = analyse("192.168.1.1", probes(eveningStart, "oooxxxxoooooooooooooo"));
  const std::vector<const TargetAnalysis*> local{&routerDown, &dns};
  const auto together =
      incidentsOf(local, {probes(eveningStart, "oooxxxxoooooooooooooo"), logs[1]});
  ASSERT_FALSE(together.empty());
  EXPECT_NE(incidentVerdict(together[0], local).find("your own network or router was affected"),
            std::string::npos);
  // Without a target on the user's side, no word about where the break was.
  const std::vector<const TargetAnalysis*> outside{&dns, &remote};
  EXPECT_EQ(incidentVerdict(incidentsOf(outside, {logs[1], logs[2]})[0], outside), "");
}

// A router that lost 26 of its 39 probes during a 2-minute outage of the
// public host, never 3 in a row: it had no outage, but it did not keep
// answering either, and the verdict must not blame the far side alone.
TEST(Incidents, ATargetThatLostSomeProbesDidNotKeepAnswering) {
  std::string routerPattern = "o";
  for (int i = 0; i < 13; ++i) routerPattern += "xxo";
  const std::string publicPattern = "o" + std::string(39, 'x') + "o";
  const std::vector<std::vector<Probe>> logs = {probes(eveningStart, routerPattern + "o"),
                                                probes(eveningStart, publicPattern)};
  const auto router = analyse("192.168.1.1", logs[0]);
  const auto dns = analyse("8.8.8.8", logs[1]);
  ASSERT_TRUE(router.outages.empty());
  const std::vector<const TargetAnalysis*> series{&router, &dns};
  const auto incidents = incidentsOf(series, logs);
  ASSERT_EQ(incidents.size(), 1u);
  EXPECT_TRUE(incidents[0].answering.empty());
  ASSERT_EQ(incidents[0].partly.size(), 1u);
  EXPECT_EQ(incidents[0].partly[0].probes, 39);
  EXPECT_EQ(incidents[0].partly[0].answered, 13);
  const std::string verdict = incidentVerdict(incidents[0], series);
  EXPECT_EQ(verdict.find("kept answering"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("answered 13 of 39"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("your own network was unstable too"), std::string::npos) << verdict;
}

// One outage ends as the other begins: two incidents, each with its own target.
TEST(Incidents, OutagesThatMerelyTouchStayApart) {
  const std::vector<std::vector<Probe>> logs = {probes(eveningStart, "oxxxooooo"),
                                                probes(eveningStart, "ooooxxxoo")};
  const auto first = analyse("203.0.113.1", logs[0]);
  const auto second = analyse("203.0.113.2", logs[1]);
  const std::vector<const TargetAnalysis*> series{&first, &second};
  const auto incidents = incidentsOf(series, logs);
  ASSERT_EQ(incidents.size(), 2u);
  EXPECT_EQ(incidents[0].down, (std::vector<std::size_t>{0}));
  EXPECT_EQ(incidents[1].down, (std::vector<std::size_t>{1}));
  EXPECT_EQ(incidents[0].realEnd, incidents[1].realStart);
}

TEST(Incidents, ATargetNotMeasuredThroughoutDidNotAnswer) {
  const auto dns = analyse("202.96.128.86", probes(eveningStart, "oooxxxxxooo"));
  const auto late = analyse("192.168.1.1", probes(eveningStart + 15, "oooooo"));  // began mid-way
  const std::vector<const TargetAnalysis*> series{&dns, &late};
  const auto incidents = incidentsOf(
      series, {probes(eveningStart, "oooxxxxxooo"), probes(eveningStart + 15, "oooooo")});
  ASSERT_EQ(incidents.size(), 1u);
  EXPECT_TRUE(incidents[0].answering.empty());
}

// Shared address space (100.64.0.0/10) is the carrier's NAT: the ISP's side.
TEST(OwnNetwork, PrivateAndLinkLocalAddressesButNotSharedOnes) {
  const std::pair<const char*, bool> cases[] = {
      {"192.168.1.1", true},    {"10.0.0.1", true},
      {"172.16.0.1", true},     {"172.31.255.255", true},
      {"172.32.0.1", false},    {"100.64.0.1", false},
      {"100.127.255.1", false}, {"100.128.0.1", false},
      {"169.254.10.1", true},   {"fe80::1", true},
      {"FE80::abcd", true},     {"febf::1", true},
      {"fec0::1", false},       {"2400:3200::1", false},
      {"223.5.5.5", false},     {"192.169.1.1", false},
      {"example.com", false},   {"10.0.0", false},
      {"10.0.0.256", false},    {"", false},
      {"010.0.0.1", false},  // ping reads it as octal: 8.0.0.1
  };
  for (const auto& [target, own] : cases) EXPECT_EQ(isOwnNetworkAddress(target), own) << target;
}

}  // namespace
}  // namespace ombrilo::report
