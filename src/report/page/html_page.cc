/*
 * Builds the report page as one HTML string, from the doctype to the closing html tag. The head
 * opens the main element, the sections are appended in reading order and the last return closes
 * it, so a new section belongs between the two. The helpers read the same const Report and hand
 * back finished markup, escaping log text as they insert it; the printed title is filtered for CSS
 * instead. Targets are picked by mostTroubled with a separate limit for the summary, the status
 * strip and the detailed sections, and chartSpan gives the time axis for the charts drawn here.
 */
#include "report/page/html_page.h"

#include <algorithm>

#include "common/text_format.h"
#include "report/analyse/headline.h"
#include "report/page/chart_svg.h"
#include "report/page/incident_section.h"
#include "report/page/page_style.h"
#include "report/page/target_section.h"

namespace ombrilo::report {
namespace {

// The document up to the page's title, with the running title of every
// printed page: the targets and the window.
std::string documentHead(const Report& report, const std::string& window) {
  // Four names at most, then a count of the rest, so that the title fits the page margin: six
  // targets give four names and " +2".
  std::string targetsText;
  for (std::size_t i = 0; i < report.targets.size() && i < 4; ++i) {
    targetsText += (i ? ", " : "") + isolated(report.targets[i].analysis.name);
  }
  if (report.targets.size() > 4) targetsText += " +" + std::to_string(report.targets.size() - 4);
  // Quoted for CSS: the running title of every printed page.
  std::string runningTitle = "Ombrilo · " + targetsText + " · " + window;
  // HTML escaping would not help here, because a style element is raw text in which entities are
  // not decoded. The title is therefore quoted by the rules of a CSS string, and characters that
  // could close the element are dropped.
  std::string cssTitle = "\"";
  for (const char c : runningTitle) {
    // The backslash goes in before the filter below runs. That order is harmless since neither of
    // the two characters escaped here is among those dropped, so no backslash is left to swallow
    // the next character. Bytes from 0x80 up pass unchanged, which keeps the UTF-8 names and the
    // dash whole; the cast matters because a signed char would make them negative and below 0x20.
    if (c == '"' || c == '\\') cssTitle += '\\';
    // Nothing that could end the string, the rule or the style element.
    if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '{' || c == '}' ||
        c == ';')
      continue;
    cssTitle += c;
  }
  cssTitle += "\"";

  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
         // Nothing may be fetched or run: the page stands alone.
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
         "'unsafe-inline'\">"
         "<title>Ombrilo evidence report / 网络质量证据报告</title><style>" +
         std::string(pageStyle) + "@media print{@page{@top-left{content:" + cssTitle +
         ";font:8pt system-ui,sans-serif;color:#5b6472}}}</style></head><body><main>";
}

// The window, and what of it the logs hold.
std::string windowNotes(const Report& report, const std::string& window) {
  std::string html = "<p>" + window + "</p>";
  // The same span is the axis of the charts, so the note below states what they really cover.
  const auto [chartFrom, chartTo] = chartSpan(report);
  // An empty data range is tested first: without a probe there is no span with data to describe,
  // and the second note would mislead.
  if (report.dataStart >= report.dataEnd) {
    html += "<p><b>No probe in this window. / 此时段内没有探测记录。</b></p>";
  } else if (chartFrom != report.windowStart || chartTo != report.windowEnd) {
    html += "<p class=\"note\">Window asked for / 所选时段: " + window +
            "; the logs hold probes from / 有数据的时段: " + localTimestamp(chartFrom) + " – " +
            localTimestamp(chartTo) +
            ". The charts show the span with data; the rest of the window is no data. / "
            "图表只显示有数据的时段，其余时间为无数据。</p>";
  }
  if (!report.farDatedFiles.empty()) {
    html += "<p class=\"note\">" + std::to_string(report.farDatedFiles.size()) +
            " file(s) dated a year or more away from all the other logs (a clock reset?) were "
            "left out; ask for their dates with --from and --to to see them. / 日期与其他日志相差"
            "一年以上的文件（时钟被重置？）未计入: " +
            fileList(report.farDatedFiles) + "</p>";
  }
  return html;
}

// Whose local time the page shows, and how durations are measured.
std::string timeNote(const Report& report) {
  // An empty monitorUtcOffset means that no fixed offset was given, and the zone rules of the
  // reporting machine apply. The choice changes how durations across a clock change are explained,
  // so the page states which one was used.
  const std::string offset =
      report.monitorUtcOffset.empty()
          ? "Durations, gaps and runs are measured in real time by the daylight-saving rules of "
            "the machine that made this report (" +
                escapeHtml(report.zoneName) +
                "), as the logs record no time zone; give the monitoring machine's fixed offset "
                "with --utc-offset otherwise. / 时长按生成报告的计算机的时区规则（含夏令时）计算。"
          : "Durations, gaps and runs are measured in real time at a fixed offset of UTC" +
                escapeHtml(report.monitorUtcOffset) +
                ", without daylight saving (as stated when the report was made). / "
                "时长按固定时区 UTC" +
                escapeHtml(report.monitorUtcOffset) + "（无夏令时）计算。";
  std::string logged;
  // Joined unescaped, then escaped as a whole at each of the two places it is inserted.
  for (const std::string& o : report.loggedUtcOffsets) logged += (logged.empty() ? "" : ", ") + o;
  if (!logged.empty()) {
    logged = " Its route files record its offset from UTC as " + escapeHtml(logged) +
             ". / 路由跟踪记录的监控计算机时区：UTC" + escapeHtml(logged) + "。";
  }
  return "<p class=\"note\">All times are the local time of the monitoring machine, as its CSV "
         "logs hold them. / 所有时间均为监控计算机的本地时间。 " +
         offset + logged + " Report made " + escapeHtml(report.generatedAt) + ".</p>";
}

// The summary table of the `summarised` series, with its notes.
std::string summarySection(const Report& report, const std::vector<const TargetData*>& summarised,
                           std::size_t charted) {
  std::string html =
      "<h2>Summary / 摘要</h2><div class=\"scroll\"><table><thead><tr><th>Target<br>目标</th>"
      "<th>Probes<br>探测</th><th>Loss<br>丢包率</th><th>Outages<br>中断</th><th>Outage time<br>"
      "中断时长</th><th>Scattered<br>零星丢包</th><th>p50</th><th>p95</th><th>p99</th>"
      "<th>Jitter<br>抖动</th><th>No data<br>无数据</th></tr></thead><tbody>";
  for (const TargetData* shown : summarised) {
    const TargetData& data = *shown;
    const TargetAnalysis& a = data.analysis;
    const bool whole = a.wholeMilliseconds;
    std::int64_t outageTime = 0, noData = 0;
    // Both totals are summed here from the single spans; a target with no outage or no gap gets a
    // duration of zero, not a dash.
    for (const Outage& o : a.outages) outageTime += o.duration();
    for (const Gap& g : a.gaps) noData += g.duration();
    html += "<tr><td>" + escapeHtml(seriesName(data, report)) + "</td><td>" +
            std::to_string(a.probes) + "</td>" + lossCell(a.lost(), a.probes) + "<td>" +
            std::to_string(a.outages.size()) + "</td><td>" + roundedDuration(outageTime) +
            "</td><td>" + std::to_string(a.scatteredLost) + "</td><td>" +
            (a.latency ? ms(a.latency->p50, whole) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->p95, whole) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->p99, whole) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->jitter) : "–") + "</td><td>" + roundedDuration(noData) +
            "</td></tr>";
  }
  html += "</tbody></table></div>";
  // The two sizes differ exactly when mostTroubled had to cut. With at most maxSummarisedSeries
  // targets the table is complete and needs no note.
  if (summarised.size() < report.targets.size()) {
    html += "<p class=\"note\">" + std::to_string(report.targets.size()) +
            " targets: the summary shows the " + std::to_string(summarised.size()) +
            " with the most lost probes, and the chart of all targets the " +
            std::to_string(charted) +
            " of them that lost the most; the JSON output (--json) holds them all. / "
            "摘要仅列出丢包最多的 " +
            std::to_string(summarised.size()) + " 个目标。</p>";
  }
  html +=
      "<p class=\"note\">Loss: amber from 0.1 %, red from 1 %. / 丢包率：0.1% 起黄色，1% "
      "起红色。</p>";
  if (report.copiesSetAside > 0) {
    html += "<p class=\"note\">" + std::to_string(report.copiesSetAside) +
            " file(s) set aside: copies (the same lines, or the first part of them) of files "
            "read. / 已忽略重复的日志副本。</p>";
  }
  if (!report.notLogFiles.empty()) {
    html += "<p class=\"note\">" + std::to_string(report.notLogFiles.size()) +
            " file(s) skipped: not a log file / 已跳过非日志文件: " + fileList(report.notLogFiles) +
            "</p>";
  }

  return html;
}

// A section per target, for the most troubled ones when there are very many,
// after their latency charts on one scale.
std::string targetSections(const Report& report) {
  const auto [chartFrom, chartTo] = chartSpan(report);
  std::string html;
  const std::vector<const TargetData*> detailed = mostTroubled(report, maxSections);
  // The shared axis reaches half as far again as the highest p99, so that rare spikes do not
  // flatten the rest: with p99 values of 40 and 90 ms the top is 135 ms. Targets without an answer
  // have no latency and add nothing; the start value of 1 keeps the axis above zero when none has
  // any.
  double sharedTop = 1;
  for (const TargetData* data : detailed) {
    if (data->analysis.latency) sharedTop = std::max(sharedTop, data->analysis.latency->p99 * 1.5);
  }
  // A single target has nothing to be compared with, so the shared scale is left out.
  if (detailed.size() > 1) {
    html +=
        "<div class=\"no-print charts\"><h2>Latency on one scale / 同一坐标的延迟</h2><p "
        "class=\"note\">These charts share one latency scale; each target's own section "
        "below uses a scale of its own. / 以下图表使用同一延迟坐标；各目标小节的图表使用各自的"
        "坐标。</p>";
    for (const TargetData* data : detailed) {
      html += timelineSvg(*data, chartFrom, chartTo, 130, sharedTop);
    }
    html += "</div>";
  }
  // Here more than maxSections targets exist, so the constant equals the number of sections shown.
  if (detailed.size() < report.targets.size()) {
    html += "<p class=\"note\">" + std::to_string(report.targets.size()) +
            " targets: the sections below show the " + std::to_string(maxSections) +
            " with the most lost probes; the summary and the JSON hold them all. / "
            "仅详细列出丢包最多的 " +
            std::to_string(maxSections) + " 个目标。</p>";
  }
  bool first = true;
  for (const TargetData* data : detailed) {
    html += targetSection(*data, report, first);
    first = false;
  }
  return html;
}

}  // namespace

std::string renderHtml(const Report& report) {
  // Formatted once, so that the printed title and the notes under the heading give the same
  // window.
  const std::string window =
      localTimestamp(report.windowStart) + " – " + localTimestamp(report.windowEnd);
  std::string html = documentHead(report, window);
  html += "<h1>Ombrilo evidence report / 网络质量证据报告</h1>";
  html += windowNotes(report, window) + timeNote(report);
  const Headline facts = headline(report);
  html += "<div class=\"headline\"><p>" + escapeHtml(facts.english) + "</p><p>" +
          escapeHtml(facts.chinese) + "</p></div>";

  // Both picks use one ranking with ties kept in page order, so the smaller lies wholly within the
  // larger. The summary's note depends on this when it calls the charted targets some "of them".
  const std::vector<const TargetData*> summarised = mostTroubled(report, maxSummarisedSeries);
  const std::vector<const TargetData*> charted = mostTroubled(report, maxChartedSeries);
  html += summarySection(report, summarised, charted.size());
  const auto [chartFrom, chartTo] = chartSpan(report);
  // Runs parallel to `charted`: names[i] labels the row of charted[i], so both must keep the same
  // order and length.
  std::vector<std::string> names;
  names.reserve(charted.size());
  for (const TargetData* data : charted) names.push_back(seriesName(*data, report));
  html += "<div class=\"chart\"><h2>All targets / 所有目标</h2>" +
          statusStripSvg(charted, names, chartFrom, chartTo) + "</div>";
  html += incidentSection(report);
  html += targetSections(report);
  return html +
         "<p class=\"note no-print\">Made by ombrilo-report from the CSV logs of "
         "Ombrilo.</p></main></body></html>\n";
}

}  // namespace ombrilo::report
