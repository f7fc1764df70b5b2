/*
 * Supplies the wording and marks that a report shows: loss levels, target labels, timestamps,
 * durations and what a route trace says about an outage. routeFinding does the most: it picks one
 * trace taken during the outage and one earlier baseline, then builds an English and a Chinese
 * sentence from their summaries. The pointers returned here lead into the caller's report or
 * target data and hold only as long as that data stays in place.
 */
#include "report/report_model.h"

#include <cstdio>

namespace ombrilo::report {

// Each bound belongs to the higher mark: 1 percent is red, 0.1 is amber, 0.09 has none.
LossMark lossMark(double percent) {
  return percent >= 1 ? LossMark::red : percent >= 0.1 ? LossMark::amber : LossMark::none;
}

const std::string* labelOf(const Report& report, const TargetData& data) {
  // A label may be given under either spelling of the target; the first match in list order wins.
  for (const auto& [target, label] : report.labels) {
    if (target == data.analysis.target || target == data.nameTarget) return &label;
  }
  return nullptr;
}

std::string localTimestamp(std::int64_t seconds) {
  const std::int64_t day = dayOf(seconds);
  // Needs dayOf to round down, so that the rest lies within 0 to 86399. Second 90061 is day 1 and
  // 3661 seconds: "1970-01-02 01:01:01".
  const auto second = static_cast<int>(seconds - day * 86400);
  char time[32];
  std::snprintf(time, sizeof time, " %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return isoDate(day) + time;
}

std::string durationText(std::int64_t seconds) {
  char text[48];
  // Only the units after the leading one are padded: 59 gives "59 s", 60 gives "1 min 00 s", 3725
  // gives "1 h 02 min 05 s".
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%d s", static_cast<int>(seconds));
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%d min %02d s", static_cast<int>(seconds / 60),
                  static_cast<int>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld h %02d min %02d s",
                  static_cast<long long>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
  }
  return text;
}

RouteFinding routeFinding(const TargetData& data, std::int64_t start, std::int64_t end) {
  RouteFinding finding;
  const RouteTrace* baseline = nullptr;
  for (const RouteTrace& trace : data.routeTraces) {
    if (trace.block.reason == TraceReason::baseline && trace.time < start &&
        dayOf(trace.time) == dayOf(start)) {
      // Overwritten by each later match, so the last baseline in list order before the outage, on
      // the day it began, is the one compared.
      baseline = &trace;
    }
    if (trace.block.reason != TraceReason::outage || trace.time < start || trace.time > end ||
        finding.trace != nullptr) {
      continue;
    }
    // Once set, this shuts out later outage traces: the first one between start and end, both
    // included, tells the story.
    finding.trace = &trace;
    const std::string into = durationText(trace.time - start);
    // The hops that answered, those of the user's own side marked, and the
    // first that did not.
    std::string answered;
    for (const RouteHop& hop : trace.hops) {
      if (!hop.answered()) continue;
      answered.append(answered.empty() ? "" : ", ")
          .append(std::to_string(hop.number))
          .append(" ")
          .append(hop.addresses.front())
          .append(isPrivateAddress(hop.addresses.front()) ? " (own)" : "");
    }
    // A silent hop is named only when the target was not reached, since a router can pass packets
    // on without answering the trace itself.
    const std::string hops =
        (answered.empty() ? "" : " (hops that answered: " + answered + ")") +
        (trace.summary.firstSilentHop > 0 && !trace.summary.reachedTarget
             ? " (first silent hop: " + std::to_string(trace.summary.firstSilentHop) + ")"
             : "");
    finding.english.append("a route trace ")
        .append(into)
        .append(" into it: ")
        .append(trace.summary.english)
        .append(hops);
    finding.chinese.append("中断开始 ")
        .append(into)
        .append(" 后的路由跟踪：")
        .append(trace.summary.chinese)
        .append(hops);
  }
  // A baseline in which no hop answered has no address to compare with, so it adds nothing.
  if (finding.trace != nullptr && baseline != nullptr && baseline->summary.lastHop > 0) {
    const RouteSummary& normal = baseline->summary;
    const std::string hops = std::to_string(normal.lastHop);
    finding.english +=
        normal.reachedTarget
            ? "; earlier that day the route reached " + normal.lastAddress + " in " + hops + " hops"
            : "; earlier that day the route reached hop " + hops + " (" + normal.lastAddress + ")";
    finding.chinese += "；当天早些时候路由经 " + hops + " 跳到达 " + normal.lastAddress;
  }
  return finding;
}

}  // namespace ombrilo::report
