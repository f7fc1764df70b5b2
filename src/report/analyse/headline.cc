/*
 * Turns a finished report into one short paragraph, written in English and Chinese side by side.
 * The entry point gathers a pointer to the analysis of each target, takes the widest window of
 * those that have probes, and hands a shared `Headline` through three steps: time monitored, how
 * targets answered, outages. The first step assigns both texts and the later ones append, so it
 * has to run first. Incidents name series by position, so the full list must keep the order of the
 * report's targets, including those without probes.
 */
#include "report/analyse/headline.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <queue>
#include <tuple>

#include "common/text_format.h"
#include "report/analyse/incidents.h"

namespace ombrilo::report {
namespace {

// Pads to two digits but cuts nothing: 7 gives "07" and 123 stays "123". The buffer holds any
// 64-bit value with its sign and terminator.
std::string twoDigits(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return text;
}

// Seconds are dropped, not rounded: 45000 s into a day gives 45000 / 3600 = 12 and 750 % 60 = 30,
// so "12:30".
std::string clock(std::int64_t seconds) {
  const std::int64_t second = seconds - dayOf(seconds) * 86400;
  return twoDigits(second / 3600) + ":" + twoDigits(second / 60 % 60);
}

// "100" for all, else never rounded up to it.
std::string percent(std::int64_t part, std::int64_t whole) {
  // Nothing of nothing is equal too and would read "100"; the caller has already left out series
  // without probes.
  return part == whole ? "100" : percentText(part, whole);
}

// The views may point at temporaries of the caller's expression: these live until that whole
// expression ends, after the text is copied.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

// The hour of day with the highest loss, if any was lost.
const HourFigures* worstHour(const TargetAnalysis& a, std::size_t& hour) {
  const HourFigures* worst = nullptr;
  for (std::size_t h = 0; h < 24; ++h) {
    // Compares shares, not counts: 1 lost of 2 beats 10 of 100. On a tie the earlier hour stays,
    // and `hour` is written only when some hour qualifies.
    if (a.hours[h].lost > 0 && (!worst || a.hours[h].lossPercent() > worst->lossPercent())) {
      worst = &a.hours[h];
      hour = h;
    }
  }
  return worst;
}

// How long no series had data: where the stretches without data of all of
// them (each list in time order, on the real timeline) overlap for longer
// than a stretch between probes must last to be no data.
std::int64_t timeWithoutAnyData(const std::vector<const TargetAnalysis*>& series) {
  using Gaps = SpillList<Gap>::const_iterator;
  // A sweep over the starts and ends of all gaps in time order. Each series has at most one event
  // waiting, its next start or the end of the gap it is in, so the queue stays as small as the
  // number of series.
  std::vector<Gaps> next, ends;
  // (time, 0 for an end and 1 for a start, series): ends first at equal times.
  using Event = std::tuple<std::int64_t, int, std::size_t>;
  std::priority_queue<Event, std::vector<Event>, std::greater<>> events;
  for (const TargetAnalysis* a : series) {
    next.push_back(a->gaps.begin());
    ends.push_back(a->gaps.end());
    if (next.back() != ends.back()) events.push({next.back()->realStart, 1, next.size() - 1});
  }
  std::int64_t missing = 0;
  std::size_t inGap = 0;
  std::int64_t allSince = 0;
  while (!events.empty()) {
    const auto [time, isStart, i] = events.top();
    events.pop();
    if (isStart) {
      // The end is never put before the start just handled, so the sweep cannot step back in time.
      // When the last series enters a gap, the common stretch begins.
      events.push({std::max(time, next[i]->realEnd), 0, i});
      if (++inGap == series.size()) allSince = time;
    } else {
      // The count is compared before it is lowered, so this is the moment the common stretch ends.
      // With gaps 100 to 200 and 150 to 300 in two series, it runs from 150 to 200 and adds 50 s.
      if (inGap-- == series.size() && time - allSince > gapThreshold) missing += time - allSince;
      if (++next[i] != ends[i]) events.push({std::max(time, next[i]->realStart), 1, i});
    }
  }
  return missing;
}

}  // namespace

// Shows at most two units and cuts off the rest: 552000 s is 6 days with 33600 s left, hence "6
// days 9 h".
std::string roundedDuration(std::int64_t s) {
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  if (s >= 86400) {
    return n(s / 86400) + (s < std::int64_t{2} * 86400 ? " day " : " days ") + n(s % 86400 / 3600) +
           " h";
  }
  if (s >= 3600) return n(s / 3600) + " h " + n(s % 3600 / 60) + " min";
  // From ten minutes up the seconds are dropped, so 3599 s reads "59 min"; below that they appear
  // unless they are zero, so 120 s reads "2 min".
  if (s >= 600) return n(s / 60) + " min";
  if (s >= 60) return n(s / 60) + " min" + (s % 60 ? " " + n(s % 60) + " s" : "");
  return n(s) + " s";
}

// Uses the same thresholds and the same cutting as the English version; change both together, or
// the two texts will state different durations.
std::string roundedDurationZh(std::int64_t s) {
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  if (s >= 86400) return n(s / 86400) + " 天 " + n(s % 86400 / 3600) + " 小时";
  if (s >= 3600) return n(s / 3600) + " 小时 " + n(s % 3600 / 60) + " 分";
  if (s >= 600) return n(s / 60) + " 分";
  if (s >= 60) return n(s / 60) + " 分" + (s % 60 ? " " + n(s % 60) + " 秒" : "");
  return n(s) + " 秒";
}

std::string weekdayDate(std::int64_t seconds) {
  // Begins with Thursday because day 0, 1970-01-01, was one.
  static constexpr const char* names[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  const std::int64_t day = dayOf(seconds);
  // The remainder of a negative day is negative in C++, so 7 is added before the second one: day
  // -1 gives -1, then 6, which is Wednesday.
  return std::string(names[((day % 7) + 7) % 7]) + " " + isoDate(day);
}

std::string weekdayDateZh(std::int64_t seconds) {
  // The order must match the English list, Thursday first.
  static constexpr const char* names[] = {"周四", "周五", "周六", "周日", "周一", "周二", "周三"};
  const std::int64_t day = dayOf(seconds);
  return isoDate(day) + " " + names[((day % 7) + 7) % 7];
}

namespace {

// How long was monitored: when at least one target had data.
void sayMonitored(const std::vector<const TargetAnalysis*>& measured, std::int64_t from,
                  std::int64_t to, Headline& h) {
  const std::int64_t window = to - from;
  // Capped at the window so that the time monitored cannot come out negative.
  const std::int64_t noData = std::min(timeWithoutAnyData(measured), window);
  h.english = roundedDuration(window - noData) + " monitored (" + roundedDuration(noData) +
              " without data).";
  h.chinese = "监控 " + roundedDurationZh(window - noData) + "（其中 " + roundedDurationZh(noData) +
              " 无数据）。";
}

// A sentence for each target beyond the user's own network; with very many,
// for the dozen that lost the most.
void sayHowTargetsAnswered(const std::vector<const TargetAnalysis*>& series, Headline& h) {
  std::vector<const TargetAnalysis*> told;
  for (const TargetAnalysis* a : series) {
    // A target without probes is left out, since with no lost probe it would otherwise be said to
    // have answered everything.
    if (a->probes > 0 && !isOwnNetworkAddress(a->target)) told.push_back(a);
  }
  constexpr std::size_t maxTold = 12;
  const std::size_t untold = told.size() > maxTold ? told.size() - maxTold : 0;
  if (untold > 0) {
    // Stable, so among targets that lost equally many the earlier in the report are kept.
    std::stable_sort(
        told.begin(), told.end(),
        [](const TargetAnalysis* x, const TargetAnalysis* y) { return x->lost() > y->lost(); });
    told.resize(maxTold);
    std::sort(told.begin(), told.end());  // the page's order: they point into one vector
  }
  for (const TargetAnalysis* each : told) {
    const TargetAnalysis& a = *each;
    const std::string name = isolated(a.name);
    std::size_t hour = 0;
    if (const HourFigures* worst = worstHour(a, hour)) {
      // The hour is named by its start and end, so the last one of the day reads "23:00–24:00".
      const std::string hours = twoDigits(static_cast<std::int64_t>(hour)) + ":00–" +
                                twoDigits(static_cast<std::int64_t>(hour + 1)) + ":00";
      const std::string worstLoss = percentText(worst->lost, worst->probes);
      h.english += join({" ", name, " answered ", percent(a.answered, a.probes),
                         " % of probes; loss was highest ", hours, " (", worstLoss, " %)."});
      h.chinese += join({name, " 应答了 ", percent(a.answered, a.probes),
                         "% 的探测；丢包最多的时段是 ", hours, "（", worstLoss, "%）。"});
    } else {
      h.english += join({" ", name, " answered every probe."});
      h.chinese += join({name, " 应答了全部探测。"});
    }
  }
  if (untold > 0) {
    h.english += " " + std::to_string(untold) + " more targets: see the summary.";
    h.chinese += "另有 " + std::to_string(untold) + " 个目标，见摘要。";
  }
}

// The outages, and the longest with what else happened meanwhile.
void sayOutages(const Report& report, const std::vector<const TargetAnalysis*>& series,
                Headline& h) {
  const IncidentList& incidents = report.incidents;
  std::size_t outages = 0;
  std::optional<Outage> longest;
  const TargetAnalysis* longestOf = nullptr;
  for (const TargetAnalysis* a : series) {
    // Counted per target: one break that takes down three targets adds three here.
    outages += a->outages.size();
    for (const Outage& o : a->outages) {
      // Only a strictly longer outage replaces the one held, so on a tie the earlier target wins,
      // and within a target the earlier outage.
      if (!longest || o.duration() > longest->duration()) {
        longest = o;
        longestOf = a;
      }
    }
  }
  // The shortest run that counts as an outage, in seconds: 3 lost probes at 3 s each make 9 s.
  const std::int64_t shortest = std::int64_t{report.minOutage} * probeIntervalSeconds;
  if (!longest) {
    h.english += " No outage of " + roundedDuration(shortest) + " or more.";
    h.chinese += "没有 " + roundedDurationZh(shortest) + " 及以上的中断。";
    return;
  }
  // Only a target that answered every probe of it kept answering; one that
  // lost some is named with its count.
  std::string keptAnswering;
  OwnNetworkLosses unstable;
  for (const Incident& incident : incidents) {
    // Only the incident that contains the whole outage matters, compared on the real timeline so
    // that a clock change does not shift it.
    if (incident.realStart > longest->realStart || incident.realEnd < longest->realEnd) continue;
    for (const std::size_t i : incident.answering) {
      if (!isOwnNetworkAddress(series[i]->target)) continue;
      if (!keptAnswering.empty()) keptAnswering += ", ";
      keptAnswering += isolated(series[i]->name);
    }
    unstable = ownNetworkLosses(incident, series);  // incidents never overlap: one holds it
  }
  RouteFinding route;
  for (const TargetData& data : report.targets) {
    // Found by address, since `longestOf` points at the analysis inside one of these targets. The
    // route is looked up by local times, unlike the incident above.
    if (&data.analysis == longestOf) route = routeFinding(data, longest->start, longest->end);
  }
  // The date and clock time are local as logged, while the duration comes from the real timeline,
  // so an outage across a clock change shows how long it really lasted. Each optional part is
  // empty when there is nothing to tell.
  h.english += " " + std::to_string(outages) + (outages == 1 ? " outage" : " outages") + " of " +
               roundedDuration(shortest) + " or more; the longest, " +
               roundedDuration(longest->duration()) + " of " + isolated(longestOf->name) + ", on " +
               weekdayDate(longest->start) + " from " + clock(longest->start) +
               (longest->startSecondPass ? " (the second time, after the clock went back)" : "") +
               (keptAnswering.empty() ? "" : ", while " + keptAnswering + " kept answering") +
               (unstable.english.empty()
                    ? ""
                    : "; meanwhile " + unstable.english + ": your own network was unstable too") +
               (route.trace == nullptr ? "" : "; " + route.english) + ".";
  h.chinese +=
      std::to_string(outages) + " 次 " + roundedDurationZh(shortest) +
      " 及以上的中断；最长一次为 " + isolated(longestOf->name) + " 的 " +
      roundedDurationZh(longest->duration()) + "，" + weekdayDateZh(longest->start) + " " +
      clock(longest->start) + (longest->startSecondPass ? "（时钟回拨后第二次）" : "") + " 开始" +
      (keptAnswering.empty() ? "" : "，期间 " + keptAnswering + " 一直应答") +
      (unstable.chinese.empty() ? ""
                                : "；期间 " + unstable.chinese + "：用户自己的网络同样不稳定") +
      (route.trace == nullptr ? "" : "；" + route.chinese) + "。";
}

}  // namespace

Headline headline(const Report& report) {
  Headline h;
  std::vector<const TargetAnalysis*> series, measured;
  std::optional<std::int64_t> from, to;  // the window on the real timeline
  for (const TargetData& data : report.targets) {
    const TargetAnalysis& a = data.analysis;
    series.push_back(&a);
    if (a.probes == 0) continue;
    // Only series with probes take part in the time without data: that needs every listed series
    // to be in a gap at once, so one that listed no gap would hold it at zero.
    measured.push_back(&a);
    // `value_or` lets the first measured series set the bound; later ones can only widen it.
    from = std::min(from.value_or(a.realFrom), a.realFrom);
    to = std::max(to.value_or(a.realTo), a.realTo);
  }
  if (measured.empty()) {
    h.english = "No probe in this window.";
    h.chinese = "此时段内没有探测记录。";
    return h;
  }
  sayMonitored(measured, *from, *to, h);
  sayHowTargetsAnswered(series, h);
  sayOutages(report, series, h);
  return h;
}

}  // namespace ombrilo::report
