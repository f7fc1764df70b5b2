/*
 * Turns analysed values into what the page shows: a mark for a loss percentage, a series' label,
 * timestamps, durations and a finding from route traces. `routeFinding` picks two traces of a
 * series, has `routeVerdict` judge them, and puts the duration texts before the verdict's words.
 * The functions keep no state, but the pointers they return lead into the caller's data, which
 * must outlive them.
 */
#include "report/analyse/report_model.h"

#include <cstdio>

namespace ombrilo::report {

LossMark lossMark(double percent) {
  return percent >= 1 ? LossMark::red : percent >= 0.1 ? LossMark::amber : LossMark::none;
}

const std::string* labelOf(const Report& report, const TargetData& data) {
  for (const auto& [target, label] : report.labels) {
    if (target == data.analysis.target || target == data.nameTarget) return &label;
  }
  return nullptr;
}

std::string localTimestamp(std::int64_t seconds) {
  // `dayOf` rounds down, so times before 1970 work too: -1 is day -1, second 86399, shown as
  // 23:59:59.
  const std::int64_t day = dayOf(seconds);
  const auto second = static_cast<int>(seconds - day * 86400);
  char time[32];
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return isoDate(day) + time;
}

namespace {

// "1 h 02 min 03 s" in the words given for hours, minutes and seconds.
std::string duration(std::int64_t seconds, const char* h, const char* min, const char* s) {
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(seconds), s);
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%d %s %02d %s", static_cast<int>(seconds / 60), min,
                  static_cast<int>(seconds % 60), s);
  } else {
    std::snprintf(text, sizeof text, "%lld %s %02d %s %02d %s",
                  static_cast<long long>(seconds / 3600), h, static_cast<int>(seconds / 60 % 60),
                  min, static_cast<int>(seconds % 60), s);
  }
  return text;
}

}  // namespace

std::string durationText(std::int64_t seconds) { return duration(seconds, "h", "min", "s"); }

std::string durationTextZh(std::int64_t seconds) { return duration(seconds, "小时", "分", "秒"); }

RouteFinding routeFinding(const TargetData& data, std::int64_t start, std::int64_t end) {
  RouteFinding finding;
  // Relies on `routeTraces` being in time order: a later baseline replaces an earlier one, and the
  // first trace past `end` stops the search. A trace exactly at `end` still counts.
  for (const RouteTrace& trace : data.routeTraces) {
    if (trace.time > end) break;
    if (trace.block.reason == TraceReason::baseline && trace.time < start &&
        dayOf(trace.time) == dayOf(start) && trace.state == TraceState::complete) {
      finding.baseline = &trace;
    }
    if (trace.block.reason == TraceReason::outage && trace.time >= start) {
      finding.trace = &trace;
      break;
    }
  }
  // `baseline` may be set here even though both texts stay empty.
  if (finding.trace == nullptr) return finding;
  // Without a baseline this merely holds the outage trace's own reading; `routeVerdict` then gets
  // null, so the trace is not compared with itself.
  const TraceRead baseline =
      finding.baseline != nullptr ? finding.baseline->read() : finding.trace->read();
  finding.verdict = routeVerdict(finding.trace->read(), finding.baseline ? &baseline : nullptr);
  const std::int64_t into = finding.trace->time - start;
  finding.english = "a route trace " + durationText(into) + " into it: " + finding.verdict.english;
  finding.chinese =
      "中断开始 " + durationTextZh(into) + " 后的路由跟踪：" + finding.verdict.chinese;
  return finding;
}

}  // namespace ombrilo::report
