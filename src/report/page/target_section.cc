/*
 * Builds the HTML section of one target from figures already worked out elsewhere. targetSection
 * joins the blocks in page order: totals, notes on the times, timeline, outages, days, hours and
 * gaps. The helpers return text and change nothing, so a block depends on the others only through
 * the shared data. Long tables are held to maxRows rows. What shows on paper is settled by class
 * names that the style sheet hides in print, so renaming a class here changes the printout.
 */
#include "report/page/target_section.h"

#include <algorithm>

#include "common/text_format.h"
#include "report/analyse/headline.h"
#include "report/page/chart_svg.h"
#include "report/page/html_text.h"

namespace ombrilo::report {
namespace {

// Leaves the div, table and tbody open; outageTables adds the rows and closes all three.
std::string outageHead() {
  return "<div class=\"scroll\"><table><thead><tr><th>Start<br>开始</th><th>End<br>结束</th>"
         "<th>Duration<br>时长</th><th>Probes lost<br>丢失次数</th></tr></thead><tbody>";
}

std::string outageRows(const std::vector<Outage>& outages, std::int64_t longestStart) {
  std::string rows;
  for (const Outage& o : outages) {
    // The longest outage is known by its start, which both tables pass alike, so the star falls on
    // the same outage in either order.
    const bool longest = o.start == longestStart;
    rows += std::string("<tr") + (longest ? " class=\"longest\"" : "") + "><td>" +
            shownTimestamp(o.start, o.startSecondPass) + (longest ? " ★ longest / 最长" : "") +
            "</td><td>" + shownTimestamp(o.end, o.endSecondPass) + "</td><td>" +
            durationText(o.duration()) + "</td><td>" + std::to_string(o.probesLost) + "</td></tr>";
  }
  return rows;
}

// Never collapsed, never cut below the longest: at most `maxRows` of them,
// the longest, once longest first and once in time order.
std::string outageTables(const TargetAnalysis& a) {
  // Nothing here sorts inTime, so its order is the order in which longestIndices returns the
  // indexes. The second table's heading relies on that being time order.
  std::vector<Outage> inTime;
  for (const std::size_t i :
       longestIndices(a.outages, maxRows, [](const Outage& o) { return o.duration(); })) {
    inTime.push_back(a.outages[i]);
  }
  std::vector<Outage> longestFirst = inTime;
  // A stable sort keeps equal durations in time order: of outages of 40, 90 and 90 seconds, the
  // earlier 90 comes first and is the one starred.
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const Outage& x, const Outage& y) { return x.duration() > y.duration(); });
  if (longestFirst.empty()) return {};
  const std::int64_t longest = longestFirst.front().start;
  std::string html;
  // Exactly maxRows outages all fit, so the note appears only from one more.
  if (a.outages.size() > maxRows) {
    html += "<p class=\"note\">" + std::to_string(a.outages.size()) + " outages; the " +
            std::to_string(maxRows) +
            " longest are listed, and the JSON output (--json) holds them all. / 共 " +
            std::to_string(a.outages.size()) + " 次中断，列出最长的 " + std::to_string(maxRows) +
            " 次。</p>";
  }
  html += "<h3>Longest first / 按时长</h3>" + outageHead() + outageRows(longestFirst, longest) +
          "</tbody></table></div>";
  html += "<h3>In time order / 按时间</h3>" + outageHead() + outageRows(inTime, longest) +
          "</tbody></table></div>";
  return html;
}

// The figures of the whole window, and how they were read.
std::string figuresBlock(const TargetData& data) {
  const TargetAnalysis& a = data.analysis;
  const bool whole = a.wholeMilliseconds;
  // Neither the label nor the value is escaped, so callers must pass literals or formatted
  // figures. An empty cls leaves the class attribute out altogether.
  const auto figure = [](std::string_view label, const std::string& value,
                         const std::string& cls = {}) {
    return "<div class=\"figure\">" + std::string(label) + "<b" +
           (cls.empty() ? "" : " class=\"" + cls + "\"") + ">" + value + "</b></div>";
  };
  // targetSection calls this only when there are probes, so the loss percentage has a divisor
  // other than zero.
  std::string html = "<div class=\"figures\">" +
                     figure("Probes / 探测次数", std::to_string(a.probes)) +
                     figure("Answered / 应答", std::to_string(a.answered)) +
                     figure("Loss / 丢包率", percentText(a.lost(), a.probes) + " %",
                            lossClassName(a.lossPercent())) +
                     figure("Outages / 中断", std::to_string(a.outages.size())) +
                     figure("Scattered loss / 零星丢包", std::to_string(a.scatteredLost));
  // Without latency figures the block ends after the five counts, with no empty boxes.
  if (a.latency) {
    const LatencyFigures& l = *a.latency;
    // Minimum, maximum and percentiles are told whether the log holds whole milliseconds. Average
    // and jitter are not, because they are means and may have a fraction even then: 10 and 11
    // average 10.5.
    html += figure("Min / 最小", ms(l.min, whole)) + figure("Average / 平均", ms(l.average)) +
            figure("Max / 最大", ms(l.max, whole)) + figure("p50", ms(l.p50, whole)) +
            figure("p95", ms(l.p95, whole)) + figure("p99", ms(l.p99, whole)) +
            figure("Jitter / 抖动", ms(l.jitter));
  }
  // Closes the row of figures, then adds the counts of files and skipped lines. The sentence on
  // approximate percentiles joins only when they were counted in steps; its error is a fraction,
  // so the factor 100 makes it a percentage.
  html += "</div><p class=\"note\">" + std::to_string(data.files) + " file(s); " +
          std::to_string(data.unparsedLines) +
          " line(s) that did not parse were skipped / 跳过无法解析的行。 Jitter is the mean "
          "absolute difference between consecutive answers. / 抖动 = 相邻两次应答延迟之差的绝对值的"
          "平均数。" +
          (a.percentilesApproximate
               ? " More than 4096 distinct latencies other than whole milliseconds below 4096 ms: "
                 "percentiles among them are counted in steps and are up to " +
                     fixedDecimals(approximateError * 100, 1) +
                     " % low. / 延迟取值过多，百分位数按区间统计，最多偏低 " +
                     fixedDecimals(approximateError * 100, 1) + "%。"
               : std::string()) +
          "</p>";

  return html;
}

// Clock steps, and files that more than one monitor wrote: how to read the times.
std::string timeNotes(const TargetData& data) {
  std::string html;
  // clockStepCount may exceed the number of steps held in clockSteps. With 25 counted and 20 held,
  // the 20 are listed and the text ends in "; 5 more".
  if (data.clockStepCount > 0) {
    html += "<p class=\"note\">Clock steps / 时钟调整: ";
    for (std::size_t i = 0; i < data.clockSteps.size(); ++i) {
      const ClockStep& back = data.clockSteps[i];
      // One operand has to be a std::string here, since two character pointers cannot be added.
      html += (i ? "; " : "") + std::string("the clock was set back by ") +
              roundedDuration(back.seconds) + " at " + localTimestamp(back.at) + " / 时钟在 " +
              localTimestamp(back.at) + " 被调回 " + roundedDurationZh(back.seconds);
    }
    if (data.clockStepCount > data.clockSteps.size()) {
      html += "; " + std::to_string(data.clockStepCount - data.clockSteps.size()) + " more";
    }
    html +=
        ". Times are shown as logged; durations run on across each step. / "
        "时间按日志原样显示，时长跨越调整连续计算。</p>";
  }
  if (!data.sharedFiles.empty()) {
    html +=
        "<p class=\"note\">Written by more than one monitor at a time / 由多个监测程序同时写入: ";
    for (std::size_t i = 0; i < data.sharedFiles.size(); ++i) {
      // File names come from outside and may hold characters such as < or &, so they are escaped.
      html += (i ? ", " : "") + escapeHtml(data.sharedFiles[i]);
    }
    html +=
        ". Probes less than a second apart come from different monitors, and where the times go "
        "back, one monitor's lines follow another's: that is no clock step. / "
        "相隔不到一秒的探测来自不同的监测程序；时间倒退处是一个程序的记录接在另一个之后，"
        "并非时钟调整。</p>";
  }
  return html;
}

std::string latencyChart(const TargetData& data, const Report& report, const std::string& explain) {
  // The span is taken from the report alone, so the timelines of all targets cover the same time
  // and can be compared.
  const auto [chartFrom, chartTo] = chartSpan(report);
  std::string html;
  html += "<div class=\"chart\"><h3>Latency timeline / 延迟时间线</h3>" +
          timelineSvg(data, chartFrom, chartTo, 170) + "</div>";
  // explain is empty or begins with a space, so the class becomes "legend note" or "legend note
  // repeat". The colours are written out here and have to match those that the timeline draws.
  html +=
      "<p class=\"legend note" + explain +
      "\"><span style=\"background:#1a56b8\"></span>median / 中位数"
      "<span style=\"background:#9ab7e0\"></span>min–max / 最小–最大"
      "<span style=\"background:#f6c26b\"></span>lost from 0.1 % / 丢包 0.1% 起"
      "<span style=\"background:#f4a9a3\"></span><span style=\"background:#ec7a70;margin-left:0\">"
      "</span><span style=\"background:#d93025;margin-left:0\"></span>from 1 %, a quarter, half / "
      "1%、四分之一、一半起<span style=\"background:#a50e0e\"></span>all lost, outage / 全部丢失"
      "<span style=\"background:#d9dce1\"></span>no data (not loss) / 无数据（非丢包）"
      "<span style=\"background:#ece6f5\"></span>clock set forward / 时钟拨快"
      "<span style=\"background:#6b4fa0\"></span>above the axis / 超出坐标</p>";
  return html;
}

std::string outagesBlock(const TargetAnalysis& a, const Report& report,
                         const std::string& explain) {
  std::string html;
  // Counts all outages, even if the tables below list only the longest.
  html += "<h3>Outages / 中断记录 (" + std::to_string(a.outages.size()) + ")</h3>";
  // The run length times the seconds between probes gives the shortest outage as a time. The count
  // is widened first, so that the product is formed in 64 bits.
  html += "<p class=\"note" + explain + "\">An outage is " + std::to_string(report.minOutage) +
          " or more lost probes in a row (" +
          roundedDuration(std::int64_t{report.minOutage} * probeIntervalSeconds) +
          " or more); shorter runs are scattered loss. / 连续丢失 " +
          std::to_string(report.minOutage) + " 次及以上为中断，更短的为零星丢包。</p>";
  if (a.outages.empty()) {
    html += "<p>No outage. / 没有中断。</p>";
  } else {
    html += outageTables(a);
  }
  // The class detail keeps this line on the screen and out of the print.
  html += "<p class=\"detail note\">Scattered loss / 零星丢包: " + std::to_string(a.scatteredLost) +
          " probe(s) in " + std::to_string(a.scatteredRuns) + " short run(s).</p>";
  return html;
}

std::string dayTable(const TargetAnalysis& a, std::string_view explain) {
  const bool whole = a.wholeMilliseconds;
  std::string html =
      "<h3>By day / 按日统计</h3><div class=\"scroll\"><table><thead><tr><th>Date<br>日期</th>"
      "<th>Monitored<br>监控时长</th><th>Probes<br>探测</th><th>Loss<br>丢包率</th><th>Answered<br>"
      "应答率</th><th>Minutes answered<br>有应答的分钟</th><th>Outages<br>中断</th><th>Outage "
      "time<br>中断时长</th><th>Scattered<br>零星丢包</th><th>p95</th></tr></thead><tbody>";
  // Shows the first maxRows days; moreNote below is given the full count.
  for (std::size_t i = 0; i < a.days.size() && i < maxRows; ++i) {
    // The day is a day number and becomes a timestamp by its 86400 seconds, so day 2 starts at
    // 172800. Monitored minutes become seconds in the same way: 90 turn into 5400.
    const DayFigures& d = a.days[i];
    html +=
        "<tr><td>" + weekdayDate(d.day * 86400) + "</td><td>" +
        roundedDuration(d.monitoredMinutes * 60) + "</td><td>" + std::to_string(d.probes) +
        "</td>" + lossCell(d.lost, d.probes) + "<td>" + percentText(d.probes - d.lost, d.probes) +
        " %</td><td>" + percentText(d.answeredMinutes, d.monitoredMinutes) + " %</td><td>" +
        std::to_string(d.outages) +
        (d.outagesContinued > 0 ? " (+" + std::to_string(d.outagesContinued) + " continued / 延续)"
                                : std::string()) +
        "</td><td>" + durationText(d.outageSeconds) + "</td><td>" +
        std::to_string(d.scatteredLost) + "</td><td>" + (d.p95 ? ms(*d.p95, whole) : "–") +
        "</td></tr>";
  }
  return html + "</tbody></table></div>" + moreNote(a.days.size()) + "<p class=\"note" +
         std::string(explain) +
         "\">Answered: share of probes answered. Minutes answered: share of the "
         "monitored minutes with at least one answer. / 应答率：应答的探测比例；有应答的分钟："
         "监控的分钟中至少有一次应答的比例。</p>";
}

// By day and hour, and by hour of day.
std::string hourBlocks(const TargetAnalysis& a, const std::string& explain) {
  const bool whole = a.wholeMilliseconds;
  std::string html;
  html +=
      "<div class=\"chart heatmaps\"><h3>By day and hour / 按日按小时</h3>" + dayHourHeatmapSvg(a) +
      "</div><p class=\"note" + explain +
      "\">Loss: green none, amber from 0.1 %, red from 1 %, dark from "
      "10 %. p95: darker the further above the target's median. / 丢包：0.1% 起黄色，1% 起红色；"
      "p95：颜色越深，越高于中位数。</p>";
  // The style sheet hides the hourly chart in print, and its note by the rule for a note right
  // after it. An element put between the two would let the note print alone.
  html += "<div class=\"chart hourly\"><h3>By hour of day / 按小时统计</h3>" + hourlyBandSvg(a) +
          "</div><p class=\"note\">Band: p50 to p95 (dark), p95 to p99 (light). / "
          "色带：p50–p95（深）、p95–p99（浅）。</p>";
  html +=
      "<div class=\"scroll detail\"><table><thead><tr><th>Hour<br>时</th><th>Probes<br>"
      "探测</th><th>Loss<br>"
      "丢包率</th><th>Scattered<br>零星丢包</th><th>p95</th></tr></thead><tbody>";
  // Needs 24 entries in hours, one for each hour of the day. An hour without probes gets no row,
  // which also keeps zero from being the divisor of its loss.
  for (std::size_t hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[hour];
    if (h.probes == 0) continue;
    html += "<tr><td>" + std::to_string(hour) + ":00</td><td>" + std::to_string(h.probes) +
            "</td>" + lossCell(h.lost, h.probes) + "<td>" + std::to_string(h.scatteredLost) +
            "</td><td>" + (h.p95 ? ms(*h.p95, whole) : "–") + "</td></tr>";
  }
  html += "</tbody></table></div>";
  return html;
}

std::string gapsBlock(const TargetAnalysis& a) {
  std::string html;
  // The heading gives the full number of gaps, and the table below at most maxRows of them.
  html += "<h3>No data / 无数据时段 (" + std::to_string(a.gaps.size()) + ")</h3>";
  // No gap is a finding in itself, so it gets a sentence naming the threshold in place of an empty
  // table.
  if (a.gaps.empty()) {
    html += "<p>Probes came at least every " + std::to_string(gapThreshold) +
            " s from the start of the window to its end. / 整个时段内监控未中断。</p>";
  } else {
    html += "<p class=\"note\">More than " + std::to_string(gapThreshold) +
            " s without a probe, the window's edges included: the monitor was not running or the "
            "machine slept. Not counted as loss. / 监控未运行或计算机休眠，不计为丢包。</p>"
            "<div class=\"scroll\"><table><thead><tr><th>From<br>从</th><th>To<br>到</th>"
            "<th>Duration<br>时长</th></tr></thead><tbody>";
    // Takes the gaps in the order they are held, so beyond maxRows it is the later entries that
    // are left out, not the shortest.
    for (std::size_t i = 0; i < a.gaps.size() && i < maxRows; ++i) {
      html += "<tr><td>" + localTimestamp(a.gaps[i].start) + "</td><td>" +
              localTimestamp(a.gaps[i].end) + "</td><td>" + durationText(a.gaps[i].duration()) +
              "</td></tr>";
    }
    html += "</tbody></table></div>" + moreNote(a.gaps.size());
  }
  return html;
}

}  // namespace

// `first`: the first section on the page; the others leave the explanations
// out of the print, where they would only repeat.
std::string targetSection(const TargetData& data, const Report& report, bool first) {
  // The leading space lets the blocks append this straight to a class name. The style sheet hides
  // the class repeat in print only, so on screen every section that has data shows its
  // explanations.
  const std::string explain = first ? "" : " repeat";
  const TargetAnalysis& a = data.analysis;
  // Escaped once here, before it goes into the heading.
  const std::string name = escapeHtml(seriesName(data, report));
  std::string html = "<section><h2>" + name + "</h2>";
  // A target without probes ends here with its own closing tag, so the blocks below can count on
  // at least one probe.
  if (a.probes == 0) {
    return html +
           "<p><b>No data in this window. / 此时段无数据。</b> None of its log files holds a probe "
           "between " +
           localTimestamp(report.windowStart) + " and " + localTimestamp(report.windowEnd) +
           ". / 日志中没有该时段的探测记录。</p></section>";
  }
  // The blocks close the tags they open, so they can be reordered here; only the section itself
  // spans them.
  return html + figuresBlock(data) + timeNotes(data) + latencyChart(data, report, explain) +
         outagesBlock(a, report, explain) + dayTable(a, explain) + hourBlocks(a, explain) +
         gapsBlock(a) + "</section>";
}

}  // namespace ombrilo::report
