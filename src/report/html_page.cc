/*
 * Builds the whole evidence report as one HTML string with its styles and charts inside it.
 * renderHtml() writes the head and the notes on time and data, then the headline, the summary
 * table, the status strip, the incidents and the sections for single targets, appending to one
 * string as it goes. mostTroubled() limits how many series the summary, strip and sections show,
 * and maxRows limits the long tables, with notes telling the reader what was cut. Text from logs
 * and file names must pass through escapeHtml() once before it becomes markup; charts come as
 * finished markup and go in unchanged.
 */
#include "report/html_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text_format.h"
#include "report/chart_svg.h"
#include "report/headline.h"
#include "report/incidents.h"
#include "report/route_picture.h"

namespace ombrilo::report {
namespace {

// Tables list this many rows at most; the JSON output has them all.
constexpr std::size_t maxRows = 300;

// The classes decide what is shown where. Printing hides `no-print`, `detail`, `repeat` and folded
// details, and shows `print-only`. On narrow screens the incident table loses its head and turns
// into blocks, whose captions come from the cells' data-label attributes. Renaming a class here
// means renaming it in the functions below too.
constexpr std::string_view style = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI","Microsoft YaHei","PingFang SC",sans-serif;margin:0;color:#1d2430;background:#f6f7f9}
main{max-width:1060px;margin:0 auto;padding:24px}
h1{font-size:24px;margin:0 0 4px}h2{font-size:19px;margin:28px 0 8px;border-bottom:2px solid #d5dae1;padding-bottom:4px}
h3{font-size:15px;margin:18px 0 6px}.note{color:#5b6472;font-size:13px}
h1,h2,.headline,.note{overflow-wrap:anywhere}
.headline{background:#fff;border-left:4px solid #1a56b8;padding:10px 14px;margin:12px 0}.headline p{margin:4px 0}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;background:#fff;margin:6px 0;font-variant-numeric:tabular-nums}
th,td{border:1px solid #d5dae1;padding:3px 8px;text-align:right;white-space:nowrap}th{background:#eef1f5;word-break:keep-all}
td:first-child,th:first-child{text-align:left}td.wrap{white-space:normal;text-align:left;min-width:9em}
.figures{display:flex;flex-wrap:wrap;gap:8px}.figure{background:#fff;border:1px solid #d5dae1;border-radius:6px;padding:6px 10px;min-width:96px}
.figure b{display:block;font-size:18px;white-space:nowrap}
.bad{color:#a50e0e;background:#fde8e6}.warn{color:#8a4b00;background:#fff1d6}.longest{background:#fde8e6}
svg{display:block;background:#fff;border:1px solid #d5dae1;border-radius:4px;max-width:100%;height:auto}
svg text{font:11px system-ui,sans-serif;fill:#5b6472}svg text.caption{font-weight:600;fill:#1d2430}
.legend span{display:inline-block;width:12px;height:12px;vertical-align:-2px;margin:0 4px 0 12px}
.chart{break-inside:avoid;overflow-x:auto}.charts{overflow-x:auto}
pre{white-space:pre-wrap;overflow-wrap:anywhere;font-size:12px;margin:4px 0}.print-only{display:none}
tr.route td{white-space:normal;text-align:left;background:#fafbfc}div.route p{margin:4px 0;overflow-wrap:anywhere}
svg.route{width:100%;max-width:900px;border:none;background:none}svg.route text{font-size:12px}
@media (max-width:600px){main{padding:10px}h1{font-size:20px}.chart svg,.charts svg{max-width:none}
table.incidents,table.incidents tbody,table.incidents tr,table.incidents td{display:block}
table.incidents thead{display:none}table.incidents tr{border:1px solid #d5dae1;margin:6px 0}
table.incidents td{border:none;white-space:normal;text-align:left}
table.incidents td[data-label]::before{content:attr(data-label) ": ";color:#5b6472}}
@media print{
@page{size:A4;margin:16mm 10mm 14mm;@bottom-right{content:"Page " counter(page) " / " counter(pages);font:8pt system-ui,sans-serif;color:#5b6472}}
body{background:#fff;font-size:9pt}main{max-width:none;padding:0}
.no-print,.detail,.repeat,details{display:none}.print-only{display:block}
h2{break-after:avoid;margin-top:14px}h3{break-after:avoid}
svg,.figures,.figure,.chart,tr,.headline{break-inside:avoid}
thead{display:table-header-group}
svg text{font-size:15px}
table{font-size:7.5pt}th,td{padding:1px 4px}
.scroll,.chart,.charts{overflow:visible}th{white-space:normal}td.wrap{min-width:0}.hourly,.hourly+.note{display:none}
p{margin:4px 0}h3{margin:8px 0 4px}
}
)";

// The page's style class for a loss share: "bad", "warn" or none.
std::string lossClassName(double percent) {
  // The limits between the marks lie in lossMark(), so this only translates a mark into a class
  // name, with an empty name for no mark.
  switch (lossMark(percent)) {
    case LossMark::red:
      return "bad";
    case LossMark::amber:
      return "warn";
    case LossMark::none:
      break;
  }
  return "";
}

// Gives the complete attribute with its leading space, or nothing, so it can be put directly
// behind a tag name. Use lossClassName() where the attribute is built elsewhere, as for the
// figures in targetSection().
std::string lossClass(double percent) {
  const std::string name = lossClassName(percent);
  return name.empty() ? "" : " class=\"" + name + "\"";
}

// A time of an hour the clock went through twice says which time it was.
std::string shownTimestamp(std::int64_t local, bool secondPass) {
  // The first pass gets no remark and reads like an ordinary time.
  return localTimestamp(local) +
         (secondPass ? " (second time, after the clock went back / 时钟回拨后第二次)" : "");
}

// Leaves the scroll box, the table and its body open; outageTables() closes them after the rows.
std::string outageHead() {
  return "<div class=\"scroll\"><table><thead><tr><th>Start<br>开始</th><th>End<br>结束</th>"
         "<th>Duration<br>时长</th><th>Probes lost<br>丢失次数</th></tr></thead><tbody>";
}

// The longest outage is recognised by its start time and not by its position, so the same row is
// marked in both tables although they are sorted differently.
std::string outageRows(const std::vector<Outage>& outages, std::int64_t longestStart) {
  std::string rows;
  for (const Outage& o : outages) {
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
  // The indices are used in the order they come, and this order is what the second table shows as
  // time order.
  std::vector<Outage> inTime;
  for (const std::size_t i :
       longestIndices(a.outages, maxRows, [](const Outage& o) { return o.duration(); })) {
    inTime.push_back(a.outages[i]);
  }
  std::vector<Outage> longestFirst = inTime;
  // The sort is stable, so of outages equally long the earlier comes first, and the one marked as
  // longest is the earliest of them.
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const Outage& x, const Outage& y) { return x.duration() > y.duration(); });
  // Without this, front() below would read from an empty vector.
  if (longestFirst.empty()) return {};
  const std::int64_t longest = longestFirst.front().start;
  std::string html;
  // The note appears from 301 outages on; with exactly 300 the tables are complete.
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

// Goes with tables that stop after `maxRows` rows in their given order. It is empty when nothing
// was cut, so callers can append it without a test.
std::string moreNote(std::size_t count) {
  if (count <= maxRows) return {};
  return "<p class=\"note\">The first " + std::to_string(maxRows) + " of " + std::to_string(count) +
         " are listed; the JSON output (--json) holds them all. / 仅列出前 " +
         std::to_string(maxRows) + " 项。</p>";
}

// The target, its name when the user gave one, and the folder its files came
// from when machines watched it side by side.
std::string seriesName(const TargetData& data, const Report& report) {
  // Reads as target, then " · " and the label if there is one, then the folder in brackets if
  // there is one. The result is plain text, not markup, so it has to be escaped where it is
  // written into the page.
  std::string name = isolated(data.analysis.target);
  if (const std::string* label = labelOf(report, data)) name += " · " + isolated(*label);
  return data.folder.empty() ? name : name + " (" + isolated(data.folder) + ")";
}

// The first `maxRows` of `names`, "…" for the rest.
std::string fileList(const std::vector<std::string>& names) {
  // The names are escaped here, so the result is ready for the page and must not be escaped again.
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < maxRows; ++i) {
    text += (i ? ", " : "") + escapeHtml(names[i]);
  }
  return names.size() > maxRows ? text + ", …" : text;
}

// All series in the page's order when there are at most `count`, else the
// `count` with the most lost probes, still in the page's order.
std::vector<const TargetData*> mostTroubled(const Report& report, std::size_t count) {
  // Holds pointers into `report.targets`, which stay valid as long as the report lives and its
  // vector is not changed.
  std::vector<const TargetData*> chosen;
  for (const TargetData& data : report.targets) chosen.push_back(&data);
  if (chosen.size() <= count) return chosen;
  // Among equal losses the page's order decides. With losses of 0, 9, 4 and 9 and a count of 3,
  // the second, fourth and third are chosen, and then put back as second, third, fourth. Because
  // the ranking is the same for any count, a smaller choice is part of a larger one.
  std::stable_sort(chosen.begin(), chosen.end(), [](const TargetData* x, const TargetData* y) {
    return x->analysis.lost() > y->analysis.lost();
  });
  chosen.resize(count);
  std::sort(chosen.begin(), chosen.end());  // the page's order: they are one vector's elements
  return chosen;
}

// Sections with charts of their own: a bound on the page whatever the logs hold.
constexpr std::size_t maxSections = 12;

// "–" without a probe: no share of nothing.
std::string lossCell(std::int64_t lost, std::int64_t probes) {
  if (probes == 0) return "<td>–</td>";
  // The colour follows the computed share and not the printed text, so rounding the text cannot
  // change the mark.
  return "<td" + lossClass(percentOf(lost, probes)) + ">" + percentText(lost, probes) + " %</td>";
}

// `explain` is either empty or a further class name with a leading space. It is joined to the
// class of the closing note, so that " repeat" hides the note in print.
std::string dayTable(const TargetAnalysis& a, std::string_view explain) {
  const bool whole = a.wholeMilliseconds;
  std::string html =
      "<h3>By day / 按日统计</h3><div class=\"scroll\"><table><thead><tr><th>Date<br>日期</th>"
      "<th>Monitored<br>监控时长</th><th>Probes<br>探测</th><th>Loss<br>丢包率</th><th>Answered<br>"
      "应答率</th><th>Minutes answered<br>有应答的分钟</th><th>Outages<br>中断</th><th>Outage "
      "time<br>中断时长</th><th>Scattered<br>零星丢包</th><th>p95</th></tr></thead><tbody>";
  // Stops at `maxRows` days; moreNote() after the table tells the reader when there were more.
  for (std::size_t i = 0; i < a.days.size() && i < maxRows; ++i) {
    const DayFigures& d = a.days[i];
    // Days are counted as numbers and minutes as totals, so both are turned into seconds for the
    // formatting functions. Two shares stand side by side: answered probes, and minutes with an
    // answer. A day with 1380 answered of 1440 monitored minutes has about 95.8 % there, whatever
    // share of single probes was lost. Outages continued from elsewhere are added in brackets when
    // there are some, and a day without a p95 shows a dash.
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

// `first`: the first section on the page; the others leave the explanations
// out of the print, where they would only repeat.
std::string targetSection(const TargetData& data, const Report& report, bool first) {
  // The leading space is needed, as this is appended to other class names inside the quotes.
  const std::string explain = first ? "" : " repeat";
  // The same span as renderHtml() uses for the strip and the shared charts, so that a moment lies
  // at a matching place in these charts.
  const auto [chartFrom, chartTo] = chartSpan(report);
  const TargetAnalysis& a = data.analysis;
  const bool whole = a.wholeMilliseconds;
  const std::string name = escapeHtml(seriesName(data, report));
  std::string html = "<section><h2>" + name + "</h2>";
  // A target without probes ends here with its section closed. What follows would be empty tables
  // and shares of nothing.
  if (a.probes == 0) {
    return html +
           "<p><b>No data in this window. / 此时段无数据。</b> None of its log files holds a probe "
           "between " +
           localTimestamp(report.windowStart) + " and " + localTimestamp(report.windowEnd) +
           ". / 日志中没有该时段的探测记录。</p></section>";
  }
  // Writes label and value as they are; the class, if given, goes on the value and not on the box
  // around it.
  const auto figure = [](std::string_view label, const std::string& value,
                         const std::string& cls = {}) {
    return "<div class=\"figure\">" + std::string(label) + "<b" +
           (cls.empty() ? "" : " class=\"" + cls + "\"") + ">" + value + "</b></div>";
  };
  // The loss figure takes the bare class name, because the helper above builds the attribute
  // itself.
  html += "<div class=\"figures\">" + figure("Probes / 探测次数", std::to_string(a.probes)) +
          figure("Answered / 应答", std::to_string(a.answered)) +
          figure("Loss / 丢包率", percentText(a.lost(), a.probes) + " %",
                 lossClassName(a.lossPercent())) +
          figure("Outages / 中断", std::to_string(a.outages.size())) +
          figure("Scattered loss / 零星丢包", std::to_string(a.scatteredLost));
  // There are no latency figures when no probe was answered; the boxes are then left out instead
  // of showing zeros.
  if (a.latency) {
    const LatencyFigures& l = *a.latency;
    // Average and jitter are not passed `whole`: means of whole milliseconds can have a fraction,
    // as 20 and 23 average to 21.5.
    html += figure("Min / 最小", ms(l.min, whole)) + figure("Average / 平均", ms(l.average)) +
            figure("Max / 最大", ms(l.max, whole)) + figure("p50", ms(l.p50, whole)) +
            figure("p95", ms(l.p95, whole)) + figure("p99", ms(l.p99, whole)) +
            figure("Jitter / 抖动", ms(l.jitter));
  }
  // Closes the box of figures first. The remark on approximate percentiles is added only when the
  // analysis says that it had to count latencies in steps.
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

  // The count can be larger than the list, which may hold just some of the steps.
  if (data.clockStepCount > 0) {
    html += "<p class=\"note\">Clock steps / 时钟调整: ";
    for (std::size_t i = 0; i < data.clockSteps.size(); ++i) {
      const ClockStep& step = data.clockSteps[i];
      html += (i ? "; " : "") + std::string("the clock was set back by ") +
              roundedDuration(step.seconds) + " at " + localTimestamp(step.at) + " / 时钟在 " +
              localTimestamp(step.at) + " 被调回 " + roundedDurationZh(step.seconds);
    }
    // With 25 steps counted and 20 listed this adds "5 more". The test also keeps the unsigned
    // subtraction from wrapping round.
    if (data.clockStepCount > data.clockSteps.size()) {
      html += "; " + std::to_string(data.clockStepCount - data.clockSteps.size()) + " more";
    }
    html +=
        ". Times are shown as logged; durations run on across each step. / "
        "时间按日志原样显示，时长跨越调整连续计算。</p>";
  }
  // Explains to the reader why times in these files may run backwards, so that this is not
  // mistaken for the clock steps reported above.
  if (!data.sharedFiles.empty()) {
    html +=
        "<p class=\"note\">Written by more than one monitor at a time / 由多个监测程序同时写入: ";
    for (std::size_t i = 0; i < data.sharedFiles.size(); ++i) {
      html += (i ? ", " : "") + escapeHtml(data.sharedFiles[i]);
    }
    html +=
        ". Probes less than a second apart come from different monitors, and where the times go "
        "back, one monitor's lines follow another's: that is no clock step. / "
        "相隔不到一秒的探测来自不同的监测程序；时间倒退处是一个程序的记录接在另一个之后，"
        "并非时钟调整。</p>";
  }
  // No shared top is passed here, unlike in the comparison charts of renderHtml(), so the axis
  // fits this target alone.
  html += "<div class=\"chart\"><h3>Latency timeline / 延迟时间线</h3>" +
          timelineSvg(data, chartFrom, chartTo, 170) + "</div>";
  // The colours are written out by hand and have to match those of the timeline drawing; a colour
  // changed there must be changed here as well.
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

  // The heading gives the full number even when the tables below are cut to the longest.
  html += "<h3>Outages / 中断记录 (" + std::to_string(a.outages.size()) + ")</h3>";
  // The threshold is given both as a number of probes and as a time: with a minimum of 3 it is
  // three probe intervals. The product is formed in 64 bits.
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
  // The class `detail` keeps this line on the screen but out of the print.
  html += "<p class=\"detail note\">Scattered loss / 零星丢包: " + std::to_string(a.scatteredLost) +
          " probe(s) in " + std::to_string(a.scatteredRuns) + " short run(s).</p>";

  html += dayTable(a, explain);
  html +=
      "<div class=\"chart heatmaps\"><h3>By day and hour / 按日按小时</h3>" + dayHourHeatmapSvg(a) +
      "</div><p class=\"note" + explain +
      "\">Loss: green none, amber from 0.1 %, red from 1 %, dark from "
      "10 %. p95: darker the further above the target's median. / 丢包：0.1% 起黄色，1% 起红色；"
      "p95：颜色越深，越高于中位数。</p>";
  // In print the style hides the element with class `hourly` and the note directly behind it.
  // Anything put between the two would bring the note back without its chart.
  html += "<div class=\"chart hourly\"><h3>By hour of day / 按小时统计</h3>" + hourlyBandSvg(a) +
          "</div><p class=\"note\">Band: p50 to p95 (dark), p95 to p99 (light). / "
          "色带：p50–p95（深）、p95–p99（浅）。</p>";
  html +=
      "<div class=\"scroll detail\"><table><thead><tr><th>Hour<br>时</th><th>Probes<br>"
      "探测</th><th>Loss<br>"
      "丢包率</th><th>Scattered<br>零星丢包</th><th>p95</th></tr></thead><tbody>";
  for (std::size_t hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[hour];
    // An hour without probes gets no row, so the table may have fewer than 24.
    if (h.probes == 0) continue;
    html += "<tr><td>" + std::to_string(hour) + ":00</td><td>" + std::to_string(h.probes) +
            "</td>" + lossCell(h.lost, h.probes) + "<td>" + std::to_string(h.scatteredLost) +
            "</td><td>" + (h.p95 ? ms(*h.p95, whole) : "–") + "</td></tr>";
  }
  html += "</tbody></table></div>";

  html += "<h3>No data / 无数据时段 (" + std::to_string(a.gaps.size()) + ")</h3>";
  // The sentence on an unbroken window holds because the list of gaps is taken to include those at
  // the window's edges, not just those between two probes.
  if (a.gaps.empty()) {
    html += "<p>Probes came at least every " + std::to_string(gapThreshold) +
            " s from the start of the window to its end. / 整个时段内监控未中断。</p>";
  } else {
    html += "<p class=\"note\">More than " + std::to_string(gapThreshold) +
            " s without a probe, the window's edges included: the monitor was not running or the "
            "machine slept. Not counted as loss. / 监控未运行或计算机休眠，不计为丢包。</p>"
            "<div class=\"scroll\"><table><thead><tr><th>From<br>从</th><th>To<br>到</th>"
            "<th>Duration<br>时长</th></tr></thead><tbody>";
    // The first gaps are listed, not the longest, which is why moreNote() fits here and the
    // wording of the outage tables would not.
    for (std::size_t i = 0; i < a.gaps.size() && i < maxRows; ++i) {
      html += "<tr><td>" + localTimestamp(a.gaps[i].start) + "</td><td>" +
              localTimestamp(a.gaps[i].end) + "</td><td>" + durationText(a.gaps[i].duration()) +
              "</td></tr>";
    }
    html += "</tbody></table></div>" + moreNote(a.gaps.size());
  }
  return html + "</section>";
}

// How many route traces the page leaves out, and which it keeps first.
std::string routeTracesLeftOutNote(const Report& report) {
  std::string html;
  std::size_t leftOut = 0;
  // Added up over the targets, while the limit named in the note applies to each target
  // separately.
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
  // `finding.trace` is read without a test, so callers have to skip findings that have none. The
  // sentences, the command and its output are escaped here; the picture is already markup.
  return "<div class=\"route\">" + routePictureSvg(finding) + "<p>" + escapeHtml(name) + ": " +
         escapeHtml(finding.english) + "<br>" + escapeHtml(finding.chinese) +
         "</p><details><summary>trace / 跟踪记录</summary><pre>" +
         escapeHtml(finding.trace->block.command) + "\n" + escapeHtml(finding.trace->block.output) +
         "</pre></details></div>";
}

// Writes one row for each incident listed, followed by rows with route traces, then a full trace
// for print, and finally the charts of the longer incidents.
std::string incidentSection(const Report& report) {
  // Both vectors run parallel to `report.targets`. The indices stored in an incident are used for
  // all three, so no target may be skipped or moved while they are filled.
  std::vector<const TargetAnalysis*> series;
  std::vector<std::string> names;
  for (const TargetData& data : report.targets) {
    series.push_back(&data.analysis);
    names.push_back(seriesName(data, report));
  }
  const IncidentList& incidents = report.incidents;
  std::string html = "<h2>Incidents across targets / 跨目标中断事件 (" +
                     std::to_string(incidents.size()) + ")</h2>";
  // Traces can have been left out even when there is no incident, so the note on them is added on
  // this way out too.
  if (incidents.empty())
    return html + "<p>No outage. / 没有中断。</p>" + routeTracesLeftOutNote(report);
  // Chosen by real elapsed time, not by the difference of the clock times shown. The results are
  // positions that fit both the records and `incidents` itself.
  const std::vector<std::size_t> order =
      longestIndices(incidents.records(), maxRows,
                     [](const IncidentList::Record& r) { return r.realEnd - r.realStart; });
  if (incidents.size() > maxRows) {
    html += "<p class=\"note\">" + std::to_string(incidents.size()) + " incidents; the " +
            std::to_string(maxRows) + " longest are listed. / 列出最长的 " +
            std::to_string(maxRows) + " 个。</p>";
  }
  // At most `maxNames` names in a cell, so that a row stays small with many targets.
  constexpr std::size_t maxNames = 12;
  // For 15 names this gives "+3 more", as the first 12 are written out.
  const auto more = [](std::size_t count) {
    return count <= maxNames ? std::string()
                             : " … +" + std::to_string(count - maxNames) + " more / 其他";
  };
  // Escapes the names while joining them, and shows a dash for an empty list so that the cell is
  // not blank.
  const auto list = [&](const std::vector<std::size_t>& indices) {
    std::string text;
    for (std::size_t i = 0; i < indices.size() && i < maxNames; ++i)
      text += (i ? ", " : "") + escapeHtml(names[indices[i]]);
    return text.empty() ? std::string("–") : text + more(indices.size());
  };
  // Series that were not down but lost probes, or were not measured throughout.
  const auto partlyList = [&](const std::vector<ProbesDuring>& partly) {
    // Each entry starts on a new line, because it follows directly behind the list of answering
    // targets in the same cell. No dash is needed for an empty list, as list() has already written
    // one where there was nothing.
    std::string text;
    for (std::size_t i = 0; i < partly.size() && i < maxNames; ++i) {
      const ProbesDuring& p = partly[i];
      text += "<br>" + escapeHtml(names[p.series]) + ": " + escapeHtml(answeredCount(p)) + " / " +
              escapeHtml(answeredCountZh(p));
    }
    return partly.size() > maxNames ? text + "<br>" + more(partly.size()) : text;
  };
  html +=
      "<p class=\"note\">Outages of all targets merged where they overlap. A target with a private "
      "address is on the user's own network side. / 重叠的中断合并为一个事件；私有地址属于用户"
      "自己的网络侧。</p><div class=\"scroll\"><table class=\"incidents\"><thead><tr><th>Start<br>"
      "开始</th><th>End<br>结束</th><th>Duration<br>时长</th><th>Down<br>中断的目标</th><th>"
      "Answered meanwhile<br>期间应答的目标</th><th>What the targets show<br>结论</th></tr></thead>"
      "<tbody>";
  // Remembers whether any row showed a trace; the explanation after the table is of use only then.
  bool anyRoute = false;
  for (const std::size_t i : order) {
    const Incident incident = incidents[i];
    // The data-label texts stand in for the table head on narrow screens, where the head is
    // hidden. They repeat its wording and have to change with it.
    html += "<tr><td data-label=\"Start / 开始\">" +
            shownTimestamp(incident.start, incident.startSecondPass) +
            "</td><td data-label=\"End / 结束\">" +
            shownTimestamp(incident.end, incident.endSecondPass) +
            "</td><td data-label=\"Duration / 时长\">" + durationText(incident.duration()) +
            "</td><td class=\"wrap\" data-label=\"Down / 中断的目标\">" + list(incident.down) +
            "</td><td class=\"wrap\" data-label=\"Answered meanwhile / 期间应答的目标\">" +
            list(incident.answering) + partlyList(incident.partly) +
            "</td><td class=\"wrap\" data-label=\"What the targets show / 结论\">" +
            escapeHtml(incidentVerdict(incident, series)) + "</td></tr>";
    // The route traces of the targets down, under the row: the path as a
    // picture, a short sentence, and the raw trace folded away.
    for (const std::size_t down : incident.down) {
      const RouteFinding finding = routeFinding(report.targets[down], incident.start, incident.end);
      // Targets without a trace for this incident get no extra row.
      if (finding.trace == nullptr) continue;
      anyRoute = true;
      // The span of 6 equals the number of columns in the head above and must follow it when a
      // column is added.
      html += "<tr class=\"route\"><td colspan=\"6\">" + routeFindingHtml(finding, names[down]) +
              "</td></tr>";
    }
  }
  html += "</tbody></table></div>";
  // In print, where folds stay shut, the longest incident's trace in full:
  // the evidence an ISP asks for.
  if (!order.empty()) {
    // Looks among the listed incidents only; of several equally long ones the first in `order` is
    // taken. The test above is needed because the result is dereferenced at once.
    const std::size_t longest =
        *std::max_element(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
          return incidents[x].duration() < incidents[y].duration();
        });
    const Incident incident = incidents[longest];
    for (const std::size_t down : incident.down) {
      const RouteFinding finding = routeFinding(report.targets[down], incident.start, incident.end);
      // Goes on to the next target that was down until one has a trace. The break below then ends
      // the search, so one trace at most is printed in full.
      if (finding.trace == nullptr) continue;
      html +=
          "<div class=\"print-only\"><h3>Route trace in the longest incident / 最长中断期间的"
          "路由跟踪: " +
          escapeHtml(names[down]) + ", " + localTimestamp(finding.trace->time) + "</h3>" +
          routePictureSvg(finding) + "<pre>" + escapeHtml(finding.trace->block.command) + "\n" +
          escapeHtml(finding.trace->block.output) + "</pre></div>";
      break;
    }
  }
  if (anyRoute) {
    html +=
        "<p class=\"note\">A route trace shows the outgoing path at one moment; the way back can "
        "differ, and a silent hop followed by answering ones is no break. / 路由跟踪只反映某一时刻"
        "的去程路径；回程可能不同，沉默的一跳之后若仍有应答则不是中断。</p>";
  }
  html += routeTracesLeftOutNote(report);
  // These charts get the names of all targets, in the order of the report, and not the shortened
  // selection that renderHtml() uses for its strip.
  if (!report.incidentViews.empty()) {
    html +=
        "<h3>Incidents of a minute or more, all targets from an hour before to an hour after / "
        "一分钟及以上的中断事件（前后各一小时）</h3>";
    for (const IncidentView& view : report.incidentViews) {
      html += "<div class=\"chart incident\">" + incidentSvg(view, names) + "</div>";
    }
  }
  return html;
}

}  // namespace

// Replaces the five characters that have a meaning in markup. Both kinds of quotes are among them,
// so the result also fits inside attribute values, such as the chart's aria-label. Bytes of
// multi-byte UTF-8 characters match none of the cases and pass unchanged. Text escaped twice shows
// its entities to the reader, so escape it just once, where it enters the markup.
std::string escapeHtml(std::string_view text) {
  std::string out;
  // A lower bound: the text grows with each replacement but does not get shorter.
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The order of the calls is the order of the page. Selections are made once and kept in variables
// when a later note has to tell how many series were shown.
std::string renderHtml(const Report& report) {
  std::string targetsText;
  // Names up to four targets and counts the rest, so six targets end in "+2". This keeps the title
  // short enough for the margin of a printed page.
  for (std::size_t i = 0; i < report.targets.size() && i < 4; ++i) {
    targetsText += (i ? ", " : "") + isolated(report.targets[i].analysis.name);
  }
  if (report.targets.size() > 4) targetsText += " +" + std::to_string(report.targets.size() - 4);
  const std::string window =
      localTimestamp(report.windowStart) + " – " + localTimestamp(report.windowEnd);
  // Quoted for CSS: the running title of every printed page.
  std::string runningTitle = "Ombrilo · " + targetsText + " · " + window;
  std::string cssTitle = "\"";
  // Quotes and backslashes get a backslash in front, and neither is among the characters dropped
  // below, so no backslash is left without its partner. The cast to unsigned char matters: where
  // char is signed, the bytes of non-ASCII characters are negative and would be dropped as control
  // characters.
  for (const char c : runningTitle) {
    if (c == '"' || c == '\\') cssTitle += '\\';
    // Nothing that could end the string, the rule or the style element.
    if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '>' || c == '{' || c == '}' ||
        c == ';')
      continue;
    cssTitle += c;
  }
  cssTitle += "\"";

  // The policy in the head allows inline styles and nothing else. Whatever is added to the page
  // has to be plain markup, inline style or inline SVG; a script or an image file would not load.
  // The rule with the running title comes after the common style, since it is made anew for each
  // report.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      // Nothing may be fetched or run: the page stands alone.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">"
      "<title>Ombrilo evidence report / 网络质量证据报告</title><style>" +
      std::string(style) + "@media print{@page{@top-left{content:" + cssTitle +
      ";font:8pt system-ui,sans-serif;color:#5b6472}}}</style></head><body><main>";
  html += "<h1>Ombrilo evidence report / 网络质量证据报告</h1>";
  html += "<p>" + window + "</p>";
  const auto [chartFrom, chartTo] = chartSpan(report);
  // Without data the page says so here but is still written to the end, with its notes and tables.
  if (report.dataStart >= report.dataEnd) {
    html += "<p><b>No probe in this window. / 此时段内没有探测记录。</b></p>";
  } else if (chartFrom != report.windowStart || chartTo != report.windowEnd) {
    // Appears only when the charts cover another span than the window asked for, so that the
    // reader does not take the chart's edges for those of the window.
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
  // Durations depend on how clock times are turned into real time, so the page states which rule
  // was used: the zone rules of the reporting machine when no offset was given, else the fixed
  // offset.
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
  for (const std::string& o : report.loggedUtcOffsets) logged += (logged.empty() ? "" : ", ") + o;
  // The list becomes a sentence with a leading space, as it is joined directly behind the text on
  // the offset. With no offsets logged it stays empty and adds nothing.
  if (!logged.empty()) {
    logged = " Its route files record its offset from UTC as " + escapeHtml(logged) +
             ". / 路由跟踪记录的监控计算机时区：UTC" + escapeHtml(logged) + "。";
  }
  html +=
      "<p class=\"note\">All times are the local time of the monitoring machine, as its CSV "
      "logs hold them. / 所有时间均为监控计算机的本地时间。 " +
      offset + logged + " Report made " + escapeHtml(report.generatedAt) + ".</p>";
  const Headline facts = headline(report);
  html += "<div class=\"headline\"><p>" + escapeHtml(facts.english) + "</p><p>" +
          escapeHtml(facts.chinese) + "</p></div>";

  html +=
      "<h2>Summary / 摘要</h2><div class=\"scroll\"><table><thead><tr><th>Target<br>目标</th>"
      "<th>Probes<br>探测</th><th>Loss<br>丢包率</th><th>Outages<br>中断</th><th>Outage time<br>"
      "中断时长</th><th>Scattered<br>零星丢包</th><th>p50</th><th>p95</th><th>p99</th>"
      "<th>Jitter<br>抖动</th><th>No data<br>无数据</th></tr></thead><tbody>";
  // The same ranking serves the summary, the strip and the sections; they differ only in how many
  // series they take.
  const std::vector<const TargetData*> summarised = mostTroubled(report, maxSummarisedSeries);
  for (const TargetData* shown : summarised) {
    const TargetData& data = *shown;
    const TargetAnalysis& a = data.analysis;
    const bool whole = a.wholeMilliseconds;
    // Added up from the full lists, not from the rows shown further down, so the totals hold even
    // where those tables are cut.
    std::int64_t outageTime = 0, noData = 0;
    for (const Outage& o : a.outages) outageTime += o.duration();
    for (const Gap& g : a.gaps) noData += g.duration();
    // The latency cells are tested one by one, as a target that never answered has no figures and
    // shows dashes. Jitter is a mean and so is written without the whole-millisecond flag.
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
  // Chosen already here because the note below gives its size, while the strip itself follows
  // later.
  const std::vector<const TargetData*> charted = mostTroubled(report, maxChartedSeries);
  if (summarised.size() < report.targets.size()) {
    html += "<p class=\"note\">" + std::to_string(report.targets.size()) +
            " targets: the summary shows the " + std::to_string(summarised.size()) +
            " with the most lost probes, and the chart of all targets the " +
            std::to_string(charted.size()) +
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

  // These names run parallel to `charted`, entry for entry, and not to `report.targets`, so they
  // cannot be exchanged for the list made in incidentSection().
  std::vector<std::string> names;
  names.reserve(charted.size());
  for (const TargetData* data : charted) names.push_back(seriesName(*data, report));
  html += "<div class=\"chart\"><h2>All targets / 所有目标</h2>" +
          statusStripSvg(charted, names, chartFrom, chartTo) + "</div>";
  html += incidentSection(report);
  // A section per target, for the most troubled ones when there are very many.
  const std::vector<const TargetData*> detailed = mostTroubled(report, maxSections);
  // One axis top for the charts being compared: one and a half times the highest p99 among the
  // targets shown. With p99 values of 40 and 100 it is 150. It starts at 1 so that targets without
  // answers still give a usable axis.
  double sharedTop = 1;
  for (const TargetData* data : detailed) {
    if (data->analysis.latency) sharedTop = std::max(sharedTop, data->analysis.latency->p99 * 1.5);
  }
  // With a single target there is nothing to compare, and its own section already holds the chart.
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
  // Compares with the full number of targets, so the note is missing when every target has its
  // section.
  if (detailed.size() < report.targets.size()) {
    html += "<p class=\"note\">" + std::to_string(report.targets.size()) +
            " targets: the sections below show the " + std::to_string(maxSections) +
            " with the most lost probes; the summary and the JSON hold them all. / "
            "仅详细列出丢包最多的 " +
            std::to_string(maxSections) + " 个目标。</p>";
  }
  // Only the first section is told that it is first; the later ones mark their explanations as
  // repeats, which the print leaves out.
  bool first = true;
  for (const TargetData* data : detailed) {
    html += targetSection(*data, report, first);
    first = false;
  }
  // Closes the elements that were opened together with the head, so nothing may be appended after
  // this.
  return html +
         "<p class=\"note no-print\">Made by ombrilo-report from the CSV logs of "
         "Ombrilo.</p></main></body></html>\n";
}

}  // namespace ombrilo::report
