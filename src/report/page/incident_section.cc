/*
 * Renders the incidents across targets as a table, with route traces under the rows, a full trace
 * for print and charts of the longer incidents. Targets are referred to by their index in
 * report.targets, and the lists of names and of analyses are built in that order, so none of them
 * may be sorted or filtered alone. The section first picks the longest incidents; the table and
 * the printed trace both work from that one selection. While building rows, the table also reports
 * whether a trace was shown, which decides on the explanatory note after it.
 */
#include "report/page/incident_section.h"

#include <algorithm>

#include "common/text_format.h"
#include "report/analyse/headline.h"
#include "report/analyse/incidents.h"
#include "report/page/chart_svg.h"
#include "report/page/html_text.h"
#include "report/page/route_picture.h"

namespace ombrilo::report {
namespace {

// How many route traces the page leaves out, and which it keeps first.
std::string routeTracesLeftOutNote(const Report& report) {
  std::string html;
  // Summed over all targets, while the limit named in the note applies to each one.
  std::size_t leftOut = 0;
  for (const TargetData& data : report.targets) leftOut += data.routeTracesLeftOut;
  if (leftOut > 0) {
    const std::string n = std::to_string(leftOut);
    html += "<p class=\"note\">" + n + " route trace(s) in the window are not listed: past the " +
            std::to_string(TargetData::maxRouteTraces) +
            " kept per target. Kept first are every outage trace and the day's latest complete "
            "baseline before each, which it is compared with. / 窗口内另有 " +
            n + " 次路由跟踪未列出：每个目标最多保留 " +
            std::to_string(TargetData::maxRouteTraces) +
            " 次，优先保留每次中断时的跟踪及当天其前最近一次完整的正常跟踪。</p>";
  }
  return html;
}

// One target's route trace in an incident: the picture, the sentence in
// both languages, and the raw output folded away.
std::string routeFindingHtml(const RouteFinding& finding, const std::string& name) {
  // Needs a finding with a trace: the pointer is followed without a test, so callers skip findings
  // where it is null. The command and raw output come from a log and are escaped like the
  // sentences, since a pre element still parses markup.
  return "<div class=\"route\">" + routePictureSvg(finding) + "<p>" + escapeHtml(name) + ": " +
         escapeHtml(finding.english) + "<br>" + escapeHtml(finding.chinese) +
         "</p><details><summary>trace / 跟踪记录</summary><pre>" +
         escapeHtml(finding.trace->block.command) + "\n" + escapeHtml(finding.trace->block.output) +
         "</pre></details></div>";
}

// At most `maxNames` names in a cell, so that a row stays small with many targets.
constexpr std::size_t maxNames = 12;

// The count is that of the whole list, not of the rest: 15 gives "+3 more", 12 or fewer gives
// nothing.
std::string moreNames(std::size_t count) {
  return count <= maxNames ? std::string()
                           : " … +" + std::to_string(count - maxNames) + " more / 其他";
}

// Each index must be valid for `names`. An empty list becomes a dash, so that the cell does not
// look unfinished.
std::string nameList(const std::vector<std::size_t>& indices,
                     const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < indices.size() && i < maxNames; ++i)
    text += (i ? ", " : "") + escapeHtml(names[indices[i]]);
  return text.empty() ? std::string("–") : text + moreNames(indices.size());
}

// Series that were not down but lost probes, or were not measured throughout.
std::string partlyList(const std::vector<ProbesDuring>& partly,
                       const std::vector<std::string>& names) {
  // Each entry starts with a line break because the text follows nameList in the same cell. An
  // empty list adds nothing, as nameList has already filled the cell.
  std::string text;
  for (std::size_t i = 0; i < partly.size() && i < maxNames; ++i) {
    const ProbesDuring& p = partly[i];
    text += "<br>" + escapeHtml(names[p.series]) + ": " + escapeHtml(answeredCount(p)) + " / " +
            escapeHtml(answeredCountZh(p));
  }
  return partly.size() > maxNames ? text + "<br>" + moreNames(partly.size()) : text;
}

// The incidents in `order`, each with the route traces of the targets down
// under its row; `anyRoute` says whether there was one.
std::string incidentTable(const Report& report, const std::vector<std::size_t>& order,
                          const std::vector<std::string>& names, bool& anyRoute) {
  const IncidentList& incidents = report.incidents;
  // Built over all targets, not just those in the table, because the verdict looks up an
  // incident's targets by their index in the report.
  std::vector<const TargetAnalysis*> series;
  for (const TargetData& data : report.targets) series.push_back(&data.analysis);
  std::string html =
      "<p class=\"note\">Outages of all targets merged where they overlap. A target with a private "
      "address is on the user's own network side. / 重叠的中断合并为一个事件；私有地址属于用户"
      "自己的网络侧。</p><div class=\"scroll\"><table class=\"incidents\"><thead><tr><th>Start<br>"
      "开始</th><th>End<br>结束</th><th>Duration<br>时长</th><th>Down<br>中断的目标</th><th>"
      "Answered meanwhile<br>期间应答的目标</th><th>What the targets show<br>结论</th></tr></thead>"
      "<tbody>";
  // Cleared here and set by the first trace found, so the caller's earlier value has no effect.
  anyRoute = false;
  for (const std::size_t i : order) {
    const Incident incident = incidents[i];
    html += "<tr><td data-label=\"Start / 开始\">" +
            shownTimestamp(incident.start, incident.startSecondPass) +
            "</td><td data-label=\"End / 结束\">" +
            shownTimestamp(incident.end, incident.endSecondPass) +
            "</td><td data-label=\"Duration / 时长\">" + durationText(incident.duration()) +
            "</td><td class=\"wrap\" data-label=\"Down / 中断的目标\">" +
            nameList(incident.down, names) +
            "</td><td class=\"wrap\" data-label=\"Answered meanwhile / 期间应答的目标\">" +
            nameList(incident.answering, names) + partlyList(incident.partly, names) +
            "</td><td class=\"wrap\" data-label=\"What the targets show / 结论\">" +
            escapeHtml(incidentVerdict(incident, series)) + "</td></tr>";
    // The route traces of the targets down, under the row: the path as a
    // picture, a short sentence, and the raw trace folded away.
    for (const std::size_t down : incident.down) {
      // Looks for a trace of this target within the incident's own time. Targets without one get
      // no row, so an incident with three targets down can have anything from no to three extra
      // rows, each spanning the table's six columns.
      const RouteFinding finding = routeFinding(report.targets[down], incident.start, incident.end);
      if (finding.trace == nullptr) continue;
      anyRoute = true;
      html += "<tr class=\"route\"><td colspan=\"6\">" + routeFindingHtml(finding, names[down]) +
              "</td></tr>";
    }
  }
  html += "</tbody></table></div>";
  return html;
}

// In print, where folds stay shut, the longest incident's trace in full:
// the evidence an ISP asks for.
std::string longestIncidentTrace(const Report& report, const std::vector<std::size_t>& order,
                                 const std::vector<std::string>& names) {
  // With an empty order, max_element would return the end iterator, which must not be
  // dereferenced.
  if (order.empty()) return {};
  const IncidentList& incidents = report.incidents;
  // Yields an index into the incidents, not a position in `order`. Of several equally long ones,
  // the first in `order` wins.
  const std::size_t longest =
      *std::max_element(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return incidents[x].duration() < incidents[y].duration();
      });
  const Incident incident = incidents[longest];
  // Stops at the first target down that has a trace, so at most one is printed in full. If the
  // longest incident has none, nothing is printed; shorter incidents are not tried.
  for (const std::size_t down : incident.down) {
    const RouteFinding finding = routeFinding(report.targets[down], incident.start, incident.end);
    if (finding.trace == nullptr) continue;
    return "<div class=\"print-only\"><h3>Route trace in the longest incident / 最长中断期间的"
           "路由跟踪: " +
           escapeHtml(names[down]) + ", " + localTimestamp(finding.trace->time) + "</h3>" +
           routePictureSvg(finding) + "<pre>" + escapeHtml(finding.trace->block.command) + "\n" +
           escapeHtml(finding.trace->block.output) + "</pre></div>";
  }
  return {};
}

}  // namespace

std::string incidentSection(const Report& report) {
  std::vector<std::string> names;
  for (const TargetData& data : report.targets) names.push_back(seriesName(data, report));
  const IncidentList& incidents = report.incidents;
  std::string html = "<h2>Incidents across targets / 跨目标中断事件 (" +
                     std::to_string(incidents.size()) + ")</h2>";
  // The note on traces left out is kept even here, since baseline traces can exceed the limit
  // without any outage.
  if (incidents.empty())
    return html + "<p>No outage. / 没有中断。</p>" + routeTracesLeftOutNote(report);
  // Ranks by the real ends and not by the local times shown in the table. In an hour gone through
  // twice, an outage from 02:50 to 02:10 on the second pass would have a negative length by the
  // clock.
  const std::vector<std::size_t> order =
      longestIndices(incidents.records(), maxRows,
                     [](const IncidentList::Record& r) { return r.realEnd - r.realStart; });
  if (incidents.size() > maxRows) {
    html += "<p class=\"note\">" + std::to_string(incidents.size()) + " incidents; the " +
            std::to_string(maxRows) + " longest are listed. / 列出最长的 " +
            std::to_string(maxRows) + " 个。</p>";
  }
  // Filled by incidentTable, so it may be read only after that call.
  bool anyRoute = false;
  html += incidentTable(report, order, names, anyRoute);
  html += longestIncidentTrace(report, order, names);
  if (anyRoute) {
    html +=
        "<p class=\"note\">A route trace shows the outgoing path at one moment; the way back can "
        "differ, and a silent hop followed by answering ones is no break. / 路由跟踪只反映某一时刻"
        "的去程路径；回程可能不同，沉默的一跳之后若仍有应答则不是中断。</p>";
  }
  html += routeTracesLeftOutNote(report);
  if (!report.incidentViews.empty()) {
    html +=
        "<h3>Incidents of a minute or more, all targets from an hour before to an hour after / "
        "一分钟及以上的中断事件（前后各一小时）</h3>";
    // These charts are not bound by the choice of rows above, and get the names of all targets,
    // not just of those listed.
    for (const IncidentView& view : report.incidentViews) {
      html += "<div class=\"chart incident\">" + incidentSvg(view, names) + "</div>";
    }
  }
  return html;
}

}  // namespace ombrilo::report
