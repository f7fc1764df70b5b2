#include "report/html_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text_format.h"
#include "report/chart_svg.h"

namespace ombrilo::report {
namespace {

// Tables list this many rows at most; the JSON output has them all.
constexpr std::size_t maxRows = 300;

constexpr std::string_view style = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI","Microsoft YaHei","PingFang SC",sans-serif;margin:0;color:#1d2430;background:#f6f7f9}
main{max-width:1060px;margin:0 auto;padding:24px}
h1{font-size:24px;margin:0 0 4px}h2{font-size:19px;margin:32px 0 8px;border-bottom:2px solid #d5dae1;padding-bottom:4px}
h3{font-size:15px;margin:20px 0 6px}.note{color:#5b6472;font-size:13px}
table{border-collapse:collapse;background:#fff;margin:6px 0;font-variant-numeric:tabular-nums}
th,td{border:1px solid #d5dae1;padding:3px 8px;text-align:right}th{background:#eef1f5}td:first-child,th:first-child{text-align:left}
.card{background:#fff;border:1px solid #d5dae1;border-radius:6px;padding:12px 16px;margin:10px 0}
.figures{display:flex;flex-wrap:wrap;gap:10px}.figure{background:#fff;border:1px solid #d5dae1;border-radius:6px;padding:8px 12px;min-width:110px}
.figure b{display:block;font-size:20px}.bad{color:#b3261e}.longest{background:#fde8e6}
svg{display:block;background:#fff;border:1px solid #d5dae1;border-radius:4px;max-width:100%;height:auto}
svg text{font:11px system-ui,sans-serif;fill:#5b6472}.legend span{display:inline-block;width:12px;height:12px;vertical-align:-2px;margin:0 4px 0 12px}
details{margin:8px 0}summary{cursor:pointer;font-weight:600}
)";

std::string figure(std::string_view label, const std::string& value, bool bad = false) {
  return "<div class=\"figure\">" + std::string(label) + "<b" + (bad ? " class=\"bad\"" : "") +
         ">" + value + "</b></div>";
}

std::string outageRows(std::vector<Outage> outages, bool byDuration, std::int64_t longestStart) {
  if (byDuration) {
    std::stable_sort(outages.begin(), outages.end(),
                     [](const Outage& a, const Outage& b) { return a.duration() > b.duration(); });
  }
  std::string rows;
  for (std::size_t i = 0; i < outages.size() && i < maxRows; ++i) {
    const Outage& o = outages[i];
    const bool longest = o.start == longestStart;
    rows += std::string("<tr") + (longest ? " class=\"longest\"" : "") + "><td>" +
            localTimestamp(o.start) + (longest ? " ★ longest / 最长" : "") + "</td><td>" +
            localTimestamp(o.end) + "</td><td>" + durationText(o.duration()) + "</td><td>" +
            std::to_string(o.probesLost) + "</td></tr>";
  }
  return rows;
}

std::string moreNote(std::size_t count) {
  if (count <= maxRows) return {};
  return "<p class=\"note\">The first " + std::to_string(maxRows) + " of " + std::to_string(count) +
         " are listed; the JSON output (--json) holds them all. / 仅列出前 " +
         std::to_string(maxRows) + " 项。</p>";
}

// The target, and the folder its files came from when machines watched it side by side.
std::string seriesName(const TargetData& data) {
  return data.folder.empty() ? data.analysis.target
                             : data.analysis.target + " (" + data.folder + ")";
}

std::string targetSection(const TargetData& data, const Report& report) {
  const TargetAnalysis& a = data.analysis;
  const std::string name = escapeHtml(seriesName(data));
  std::string html = "<section><h2>" + name + "</h2>";
  if (a.probes == 0) {
    return html +
           "<p><b>No data in this window. / 此时段无数据。</b> None of its log files holds a probe "
           "between " +
           localTimestamp(report.windowStart) + " and " + localTimestamp(report.windowEnd) +
           ". / 日志中没有该时段的探测记录。</p></section>";
  }
  html += "<p class=\"note\">" + std::to_string(data.files) + " file(s); " +
          std::to_string(data.unparsedLines) +
          " line(s) that did not parse were skipped / 跳过无法解析的行。</p>";
  html += "<div class=\"figures\">" + figure("Probes / 探测次数", std::to_string(a.probes)) +
          figure("Answered / 应答", std::to_string(a.answered)) +
          figure("Lost / 丢失", std::to_string(a.lost()), a.lost() > 0) +
          figure("Loss / 丢包率", fixedDecimals(a.lossPercent(), 2) + "%", a.lost() > 0);
  if (a.latency) {
    const LatencyFigures& l = *a.latency;
    html += figure("Min / 最小", ms(l.min)) + figure("Average / 平均", ms(l.average)) +
            figure("Max / 最大", ms(l.max)) + figure("p50", ms(l.p50)) + figure("p95", ms(l.p95)) +
            figure("p99", ms(l.p99)) + figure("Jitter / 抖动", ms(l.jitter));
  }
  html +=
      "</div><p class=\"note\">Jitter is the mean absolute difference between consecutive answered "
      "probes. / "
      "抖动 = 相邻两次应答延迟之差的绝对值的平均数。</p>";

  html += "<h3>Latency timeline / 延迟时间线</h3>" +
          timelineSvg(data, report.windowStart, report.windowEnd, 190);
  html +=
      "<p class=\"legend note\"><span style=\"background:#1a56b8\"></span>median / 中位数"
      "<span style=\"background:#9ab7e0\"></span>min–max / 最小–最大"
      "<span style=\"background:#d93025\"></span>all lost / 全部丢失"
      "<span style=\"background:#f4a9a3\"></span>some lost / 部分丢失"
      "<span style=\"background:#d9dce1\"></span>no data (not loss) / 无数据（非丢包）</p>";

  html +=
      "<h3>By hour of day / 按小时统计</h3><div class=\"figures\"><div>" + hourlyBandSvg(a) +
      "<p class=\"note\">Band: p50 to p95 (dark), p95 to p99 (light). / "
      "色带：p50–p95（深）、p95–p99（浅）。</p></div>"
      "<table><tr><th>Hour / 时</th><th>Probes / 探测</th><th>Loss / 丢包率</th><th>p95</th></tr>";
  for (std::size_t hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[hour];
    html += "<tr><td>" + std::to_string(hour) + ":00</td><td>" + std::to_string(h.probes) +
            "</td><td" + (h.lost > 0 ? " class=\"bad\"" : "") + ">" +
            fixedDecimals(h.lossPercent(), 2) + "%</td><td>" + (h.p95 ? ms(*h.p95) : "–") +
            "</td></tr>";
  }
  html += "</table></div>";

  html += "<h3>Outages / 中断记录 (" + std::to_string(a.outages.size()) + ")</h3>";
  if (a.outages.empty()) {
    html += "<p>No probe was lost. / 没有丢包。</p>";
  } else {
    const auto longest = std::max_element(
        a.outages.begin(), a.outages.end(),
        [](const Outage& x, const Outage& y) { return x.duration() < y.duration(); });
    const std::string head =
        "<table><tr><th>Start / 开始</th><th>End / 结束</th><th>Duration / 时长</th><th>Probes "
        "lost / 丢失次数</th></tr>";
    html += "<details open><summary>In time order / 按时间</summary>" + head +
            outageRows(a.outages, false, longest->start) + "</table>" + moreNote(a.outages.size()) +
            "</details>";
    html += "<details><summary>Longest first / 按时长</summary>" + head +
            outageRows(a.outages, true, longest->start) + "</table>" + moreNote(a.outages.size()) +
            "</details>";
  }

  html += "<h3>No data / 无数据时段 (" + std::to_string(a.gaps.size()) + ")</h3>";
  if (a.gaps.empty()) {
    html += "<p>Probes came at least every " + std::to_string(gapThreshold) +
            " s from the start of the window to its end. / 整个时段内监控未中断。</p>";
  } else {
    html += "<p class=\"note\">More than " + std::to_string(gapThreshold) +
            " s between probes: the monitor was not running or the machine slept. Not counted as "
            "loss. / "
            "监控未运行或计算机休眠，不计为丢包。</p><table><tr><th>From / 从</th><th>To / "
            "到</th><th>Duration / 时长</th></tr>";
    for (std::size_t i = 0; i < a.gaps.size() && i < maxRows; ++i) {
      html += "<tr><td>" + localTimestamp(a.gaps[i].start) + "</td><td>" +
              localTimestamp(a.gaps[i].end) + "</td><td>" + durationText(a.gaps[i].duration()) +
              "</td></tr>";
    }
    html += "</table>" + moreNote(a.gaps.size());
  }
  return html + "</section>";
}

}  // namespace

std::string escapeHtml(std::string_view text) {
  std::string out;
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

std::string renderHtml(const Report& report) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
      // Nothing may be fetched or run: the page stands alone.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
      "'unsafe-inline'\">"
      "<title>Ombrilo evidence report / 网络质量证据报告</title><style>" +
      std::string(style) + "</style></head><body><main>";
  html += "<h1>Ombrilo evidence report / 网络质量证据报告</h1>";
  html += "<p>" + localTimestamp(report.windowStart) + " – " + localTimestamp(report.windowEnd) +
          "</p>";
  html +=
      "<p class=\"note\">All times are the local time of the monitoring machine, as its CSV logs "
      "hold them. / "
      "所有时间均为监控计算机的本地时间。 Report made " +
      escapeHtml(report.generatedAt) + " on a machine at UTC" + escapeHtml(report.utcOffset) +
      " (the UTC offset of the machine that made the report / 生成报告的计算机的时区)。</p>";

  html +=
      "<table><tr><th>Target / 目标</th><th>Probes / 探测</th><th>Lost / 丢失</th><th>Loss / "
      "丢包率</th>"
      "<th>p50</th><th>p95</th><th>p99</th><th>Jitter / 抖动</th><th>Outages / 中断</th><th>No "
      "data / 无数据</th></tr>";
  for (const TargetData& data : report.targets) {
    const TargetAnalysis& a = data.analysis;
    html += "<tr><td>" + escapeHtml(seriesName(data)) + "</td><td>" + std::to_string(a.probes) +
            "</td><td>" + std::to_string(a.lost()) + "</td><td" +
            (a.lost() > 0 ? " class=\"bad\"" : "") + ">" + fixedDecimals(a.lossPercent(), 2) +
            "%</td><td>" + (a.latency ? ms(a.latency->p50) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->p95) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->p99) : "–") + "</td><td>" +
            (a.latency ? ms(a.latency->jitter) : "–") + "</td><td>" +
            std::to_string(a.outages.size()) + "</td><td>" + std::to_string(a.gaps.size()) +
            "</td></tr>";
  }
  html += "</table>";
  if (report.copiesSetAside > 0) {
    html += "<p class=\"note\">" + std::to_string(report.copiesSetAside) +
            " file(s) set aside: copies (the same lines, or the first part of them) of files "
            "read. / 已忽略重复的日志副本。</p>";
  }
  if (!report.notLogFiles.empty()) {
    html += "<p class=\"note\">" + std::to_string(report.notLogFiles.size()) +
            " file(s) skipped: not a log file name / 已跳过非日志文件名: ";
    for (std::size_t i = 0; i < report.notLogFiles.size() && i < maxRows; ++i) {
      html += (i ? ", " : "") + escapeHtml(report.notLogFiles[i]);
    }
    html += report.notLogFiles.size() > maxRows ? ", …</p>" : "</p>";
  }

  if (report.targets.size() > 1) {
    html += "<h2>All targets on one time axis / 所有目标（同一时间轴）</h2>";
    for (const TargetData& data : report.targets) {
      html += "<h3>" + escapeHtml(seriesName(data)) + "</h3>" +
              timelineSvg(data, report.windowStart, report.windowEnd, 110);
    }
  }
  for (const TargetData& data : report.targets) html += targetSection(data, report);
  return html +
         "<p class=\"note\">Made by ombrilo-report from the CSV logs of "
         "Ombrilo.</p></main></body></html>\n";
}

}  // namespace ombrilo::report
