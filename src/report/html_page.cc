#include "report/html_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/timeline.h"

namespace ombrilo::report {
namespace {

// Tables list this many rows at most; the JSON output has them all.
constexpr std::size_t maxRows = 300;

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string ms(double value) { return fixed(value, value < 10 ? 2 : 1) + " ms"; }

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

struct Frame {
  int width = 1000, height = 190, left = 52, right = 10, top = 10, bottom = 24;
  int plotWidth() const { return width - left - right; }
  int plotHeight() const { return height - top - bottom; }
};

// A round step for about four grid lines up to `top`, and the axis top it gives.
struct Scale {
  double step;
  double max;
};

Scale niceScale(double top) {
  top = std::max(top, 1.0);
  const double rough = top / 4;
  const double magnitude = std::pow(10, std::floor(std::log10(rough)));
  double step = 10 * magnitude;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (rough <= factor * magnitude) {
      step = factor * magnitude;
      break;
    }
  }
  return {step, step * std::ceil(top / step)};
}

std::string yAxis(const Frame& f, Scale scale) {
  std::string svg;
  const int lines = static_cast<int>(std::lround(scale.max / scale.step));
  for (int i = 0; i <= lines; ++i) {
    const double value = scale.step * i;
    const int y =
        f.top + f.plotHeight() - static_cast<int>(std::lround(f.plotHeight() * value / scale.max));
    svg += "<line x1=\"" + std::to_string(f.left) + "\" x2=\"" + std::to_string(f.width - f.right) +
           "\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) +
           "\" stroke=\"#e6e9ee\"/>";
    svg += "<text x=\"" + std::to_string(f.left - 4) + "\" y=\"" + std::to_string(y + 4) +
           "\" text-anchor=\"end\">" + fixed(value, scale.step < 1 ? 1 : 0) + "</text>";
  }
  return svg + "<text x=\"4\" y=\"" + std::to_string(f.top + 10) + "\">ms</text>";
}

// Labels at midnights (or at round hours for a short window).
std::string timeAxis(const Frame& f, std::int64_t from, std::int64_t to) {
  const std::int64_t span = std::max<std::int64_t>(1, to - from);
  std::int64_t step = 86400;
  for (const std::int64_t candidate :
       {3600, 3 * 3600, 6 * 3600, 12 * 3600, 86400, 2 * 86400, 7 * 86400}) {
    step = candidate;
    if (span / candidate <= 10) break;
  }
  std::string svg;
  for (std::int64_t t = (from + step - 1) / step * step; t < to; t += step) {
    const auto x = f.left + static_cast<int>((t - from) * f.plotWidth() / span);
    const std::string stamp = localTimestamp(t);
    const std::string label = step >= 86400 ? stamp.substr(5, 5) : stamp.substr(5, 11);
    svg += "<line x1=\"" + std::to_string(x) + "\" x2=\"" + std::to_string(x) + "\" y1=\"" +
           std::to_string(f.top) + "\" y2=\"" + std::to_string(f.top + f.plotHeight()) +
           "\" stroke=\"#eef0f3\"/>";
    svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(f.height - 8) +
           "\" text-anchor=\"middle\">" + label + "</text>";
  }
  return svg;
}

std::string rect(double x, int y, double width, int height, std::string_view fill,
                 std::string_view title = {}) {
  std::string svg = "<rect x=\"" + fixed(x, 1) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                    fixed(std::max(width, 1.0), 1) + "\" height=\"" + std::to_string(height) +
                    "\" fill=\"" + std::string(fill) + "\"";
  if (title.empty()) return svg + "/>";
  return svg + "><title>" + std::string(title) + "</title></rect>";
}

// Per pixel column: grey where nothing was measured, red where probes were
// lost (dark when all were), the min-max range and the median of the answers.
std::string timelineSvg(const TargetData& data, std::int64_t from, std::int64_t to, int height) {
  Frame f;
  f.height = height;
  const std::vector<TimelineColumn> columns = downsample(data.probes, from, to, f.plotWidth());
  const double pixelSeconds = static_cast<double>(to - from) / f.plotWidth();
  double top = data.analysis.latency ? data.analysis.latency->p99 * 1.5 : 1;
  for (const TimelineColumn& column : columns) {
    if (column.answered()) top = std::max<double>(top, column.median);
  }
  const Scale scale = niceScale(top);
  const auto yOf = [&](double value) {
    return f.top + f.plotHeight() - std::min(1.0, value / scale.max) * f.plotHeight();
  };

  std::string svg = "<svg viewBox=\"0 0 " + std::to_string(f.width) + " " +
                    std::to_string(f.height) + "\" width=\"" + std::to_string(f.width) +
                    "\" height=\"" + std::to_string(f.height) +
                    "\" role=\"img\" aria-label=\"latency timeline of " +
                    escapeHtml(data.analysis.target) + "\">";
  svg += yAxis(f, scale) + timeAxis(f, from, to);
  for (const Gap& gap : data.analysis.gaps) {
    const double x = f.left + static_cast<double>(std::max(gap.start, from) - from) / pixelSeconds;
    const double width =
        static_cast<double>(std::min(gap.end, to) - std::max(gap.start, from)) / pixelSeconds;
    svg += rect(x, f.top, width, f.plotHeight(), "#d9dce1",
                "no data / 无数据: " + localTimestamp(gap.start) + " – " + localTimestamp(gap.end));
  }
  // Runs of columns with the same loss level become one band.
  for (std::size_t i = 0; i < columns.size();) {
    const int level = columns[i].lost == 0 ? 0 : columns[i].answered() ? 1 : 2;
    std::size_t end = i + 1;
    while (end < columns.size() && (columns[end].lost == 0    ? 0
                                    : columns[end].answered() ? 1
                                                              : 2) == level)
      ++end;
    if (level > 0) {
      svg += rect(f.left + static_cast<double>(i), f.top, static_cast<double>(end - i),
                  f.plotHeight(), level == 2 ? "#d93025" : "#f4a9a3");
    }
    i = end;
  }
  std::string ranges, medians;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].answered()) continue;
    const std::string x = fixed(f.left + static_cast<double>(i) + 0.5, 1);
    ranges +=
        "M" + x + " " + fixed(yOf(columns[i].max), 1) + "V" + fixed(yOf(columns[i].min) + 0.5, 1);
    medians += "M" + fixed(f.left + static_cast<double>(i), 1) + " " +
               fixed(yOf(columns[i].median), 1) + "h1";
  }
  svg += "<path d=\"" + ranges + "\" stroke=\"#9ab7e0\" stroke-width=\"1\" fill=\"none\"/>";
  svg += "<path d=\"" + medians + "\" stroke=\"#1a56b8\" stroke-width=\"2\" fill=\"none\"/>";
  return svg + "</svg>";
}

// The hourly p50/p95/p99 band.
std::string smokeSvg(const TargetAnalysis& a) {
  Frame f;
  f.width = 520;
  f.height = 200;
  double top = 1;
  for (const HourFigures& h : a.hours) top = std::max(top, h.p99.value_or(0));
  const Scale scale = niceScale(top);
  const double slot = f.plotWidth() / 24.0;
  const auto yOf = [&](double value) {
    return f.top + f.plotHeight() - value / scale.max * f.plotHeight();
  };
  std::string svg =
      "<svg viewBox=\"0 0 520 200\" width=\"520\" height=\"200\" role=\"img\" aria-label=\"latency "
      "by hour\">";
  svg += yAxis(f, scale);
  for (int hour = 0; hour < 24; hour += 3) {
    svg += "<text x=\"" + fixed(f.left + slot * (hour + 0.5), 1) + "\" y=\"" +
           std::to_string(f.height - 8) + "\" text-anchor=\"middle\">" + std::to_string(hour) +
           ":00</text>";
  }
  for (int hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[static_cast<std::size_t>(hour)];
    if (!h.p50) continue;
    const double x = f.left + slot * hour + 2;
    const std::string title = std::to_string(hour) + ":00 p50 " + ms(*h.p50) + ", p95 " +
                              ms(*h.p95) + ", p99 " + ms(*h.p99) + ", loss / 丢包率 " +
                              fixed(h.lossPercent(), 2) + "%";
    svg += "<g><title>" + title + "</title>";
    svg += rect(x, static_cast<int>(yOf(*h.p99)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p99)) + 1, "#dbe6f6");
    svg += rect(x, static_cast<int>(yOf(*h.p95)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p95)) + 1, "#9ab7e0");
    svg += rect(x, static_cast<int>(yOf(*h.p50)) - 1, slot - 4, 3, "#1a56b8") + "</g>";
  }
  return svg + "</svg>";
}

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

std::string targetSection(const TargetData& data, const Report& report) {
  const TargetAnalysis& a = data.analysis;
  const std::string name = escapeHtml(a.target);
  std::string html = "<section><h2>" + name + "</h2>";
  html += "<p class=\"note\">" + std::to_string(data.files) + " file(s); " +
          std::to_string(data.unparsedLines) +
          " line(s) that did not parse were skipped / 跳过无法解析的行。</p>";
  html += "<div class=\"figures\">" + figure("Probes / 探测次数", std::to_string(a.probes)) +
          figure("Answered / 应答", std::to_string(a.answered)) +
          figure("Lost / 丢失", std::to_string(a.lost()), a.lost() > 0) +
          figure("Loss / 丢包率", fixed(a.lossPercent(), 2) + "%", a.lost() > 0);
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
      "<h3>By hour of day / 按小时统计</h3><div class=\"figures\"><div>" + smokeSvg(a) +
      "<p class=\"note\">Band: p50 to p95 (dark), p95 to p99 (light). / "
      "色带：p50–p95（深）、p95–p99（浅）。</p></div>"
      "<table><tr><th>Hour / 时</th><th>Probes / 探测</th><th>Loss / 丢包率</th><th>p95</th></tr>";
  for (std::size_t hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[hour];
    html += "<tr><td>" + std::to_string(hour) + ":00</td><td>" + std::to_string(h.probes) +
            "</td><td" + (h.lost > 0 ? " class=\"bad\"" : "") + ">" + fixed(h.lossPercent(), 2) +
            "%</td><td>" + (h.p95 ? ms(*h.p95) : "–") + "</td></tr>";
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
    html += "<p>The monitor ran without a break. / 监控未中断。</p>";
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
    html +=
        "<tr><td>" + escapeHtml(a.target) + "</td><td>" + std::to_string(a.probes) + "</td><td>" +
        std::to_string(a.lost()) + "</td><td" + (a.lost() > 0 ? " class=\"bad\"" : "") + ">" +
        fixed(a.lossPercent(), 2) + "%</td><td>" + (a.latency ? ms(a.latency->p50) : "–") +
        "</td><td>" + (a.latency ? ms(a.latency->p95) : "–") + "</td><td>" +
        (a.latency ? ms(a.latency->p99) : "–") + "</td><td>" +
        (a.latency ? ms(a.latency->jitter) : "–") + "</td><td>" + std::to_string(a.outages.size()) +
        "</td><td>" + std::to_string(a.gaps.size()) + "</td></tr>";
  }
  html += "</table>";

  if (report.targets.size() > 1) {
    html += "<h2>All targets on one time axis / 所有目标（同一时间轴）</h2>";
    for (const TargetData& data : report.targets) {
      html += "<h3>" + escapeHtml(data.analysis.target) + "</h3>" +
              timelineSvg(data, report.windowStart, report.windowEnd, 110);
    }
  }
  for (const TargetData& data : report.targets) html += targetSection(data, report);
  return html +
         "<p class=\"note\">Made by ombrilo-report from the CSV logs of "
         "Ombrilo.</p></main></body></html>\n";
}

}  // namespace ombrilo::report
