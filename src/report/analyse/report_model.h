#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/route_log.h"
#include "report/analyse/analysis.h"
#include "report/analyse/incidents.h"
#include "report/analyse/real_timeline.h"
#include "report/analyse/route_hops.h"
#include "report/analyse/route_verdict.h"
#include "report/analyse/timeline.h"
#include "report/read/log_data.h"

namespace ombrilo::report {

/// One route trace from the route files beside the logs.
struct RouteTrace {
  std::int64_t time = 0;  // local, as logged
  RouteBlock block;       // its output cut to `maxOutput`
  std::vector<RouteHop> hops;
  TraceState state = TraceState::complete;
  PathFacts facts;  // what its hops show, read once with them
  TraceRead read() const { return {block, hops}; }
  static constexpr std::size_t maxOutput = std::size_t{16} * 1024;
};

/// What the route traces of a series say about [start, end]: the first
/// outage trace taken in it, compared with the latest complete baseline
/// before it that day, in words (English, Chinese); no trace: nothing.
struct RouteFinding {
  std::string english, chinese;
  const RouteTrace* trace = nullptr;     // the first outage trace
  const RouteTrace* baseline = nullptr;  // the one it was compared with
  RouteVerdict verdict;
};
struct TargetData;
RouteFinding routeFinding(const TargetData& data, std::int64_t start, std::int64_t end);

/// One series: a target's probes, or, when machines watched the same target
/// and their logs were brought together, one machine's (named by its folder).
struct TargetData {
  std::string nameTarget;  // as in the file names
  std::string folder;      // set only when the target's files came from several machines
  std::size_t files = 0;
  std::size_t unparsedLines = 0;
  std::vector<ClockStep> clockSteps;  // the first of them, in the order read
  std::size_t clockStepCount = 0;
  // Files written by more than one monitor at a time (the first of them).
  std::vector<std::string> sharedFiles;
  static constexpr std::size_t maxSharedFiles = 10;
  TargetAnalysis analysis;
  std::vector<TimelineColumn> timeline;  // one per pixel column of the window
  // In the window, in time order: every outage trace and the day's latest
  // complete baseline before each (at most maxRouteTraces).
  std::vector<RouteTrace> routeTraces;
  std::size_t routeTracesLeftOut = 0;  // other traces read in the window
  static constexpr std::size_t maxRouteTraces = 2000;
};

/// All targets around one incident, from an hour before it to an hour after.
struct IncidentView {
  std::int64_t start = 0, end = 0;                     // the incident
  std::int64_t from = 0, to = 0;                       // the chart
  std::vector<std::vector<TimelineColumn>> timelines;  // one per series, in the page's order
};

/// Pixel columns of an incident's chart.
inline constexpr int incidentColumns = 600;

/// What the logs hold for the window, as read.
struct LogContents {
  std::vector<TargetData> targets;
  std::int64_t windowStart = 0;             // local seconds, inclusive: as asked for
  std::int64_t windowEnd = 0;               // local seconds, exclusive
  std::int64_t dataStart = 0, dataEnd = 0;  // the whole hours of the window that hold probes
  std::vector<std::string> farDatedFiles;   // dated years from all others, left out
  IncidentList incidents;                   // outages of all targets merged where they overlap
  std::vector<IncidentView> incidentViews;  // the longest incidents of a minute or more
  std::size_t copiesSetAside = 0;           // files that were copies of others, read once
  std::vector<std::string> notLogFiles;     // files in the folders read that are no log files
  std::vector<std::string>
      loggedUtcOffsets;  // the monitoring machine's, as its route files record them
};

/// Everything one page shows: the logs' contents and how they were asked for.
struct Report : LogContents {
  std::string generatedAt;                       // local time of the machine that made the report
  std::string utcOffset;                         // of that machine, "+08:00"
  int minOutage = defaultMinOutage;              // lost probes in a row that make an outage
  std::string monitorUtcOffset;                  // the monitoring machine's, as the user stated it
  std::string zoneName = "its local time zone";  // of this machine's rules, when they are used
  std::vector<std::pair<std::string, std::string>> labels;  // target, name
};

/// The stretch the charts draw: the hours that hold data, or the window.
inline std::pair<std::int64_t, std::int64_t> chartSpan(const LogContents& contents) {
  if (contents.dataStart < contents.dataEnd) return {contents.dataStart, contents.dataEnd};
  return {contents.windowStart, contents.windowEnd};
}

/// Pixel columns of the timelines.
inline constexpr int timelineColumns = 938;

/// Series the page charts beside each other at most, and lists in its
/// summary: with more, the ones with the most lost probes. Enough for any
/// real use, and a bound on the page and on memory whatever the logs hold.
inline constexpr std::size_t maxChartedSeries = 36;
inline constexpr std::size_t maxSummarisedSeries = 100;

/// How the page marks a share of probes lost, in tables, figures and charts alike.
enum class LossMark { none, amber, red };
/// Amber from 0.1 %, red from 1 %.
LossMark lossMark(double percent);

/// The name given to a series' target with --label, or nothing.
const std::string* labelOf(const Report& report, const TargetData& data);

/// "YYYY-MM-DD HH:MM:SS" of local seconds.
std::string localTimestamp(std::int64_t seconds);
/// "1 h 02 min 03 s" and shorter forms, and "1 小时 02 分 03 秒".
std::string durationText(std::int64_t seconds);
std::string durationTextZh(std::int64_t seconds);

}  // namespace ombrilo::report
