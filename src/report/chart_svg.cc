/*
 * Draws the latency charts as SVG text that can be put straight into an HTML page. A Frame holds
 * the pixel layout and niceScale() picks the latency axis; both charts share these, together with
 * yAxis() and rect(). timelineSvg() paints in layers, as later SVG elements cover earlier ones:
 * axes, grey gaps, red loss bands, then the ranges and medians. hourlyBandSvg() stacks the
 * percentiles of each hour of the day in the same way.
 */
#include "report/chart_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text_format.h"
#include "report/html_page.h"
#include "report/timeline.h"

namespace ombrilo::report {

// The test uses the value before rounding, so decimals change at exactly 10.
std::string ms(double value) { return fixedDecimals(value, value < 10 ? 2 : 1) + " ms"; }

namespace {

// Sizes in pixels. The left margin holds the latency labels, the bottom one the time labels.
struct Frame {
  int width = 1000, height = 190, left = 52, right = 10, top = 10, bottom = 24;
  int plotWidth() const { return width - left - right; }
  int plotHeight() const { return height - top - bottom; }
};

// A round step for about four grid lines up to `top`, and the axis top it gives.
struct Scale {
  double step;
  // A whole multiple of `step`, so the highest grid line is the top of the plot.
  double max;
};

// Rounds a quarter of `top` up to 1, 2, 5 or 10 times a power of ten. For 120 the quarter is 30,
// the step 50 and the axis ends at 150; for 34.5 it is 8.625, giving step 10 and axis top 40.
Scale niceScale(double top) {
  // Keeps the logarithm defined and the axis top above zero when latencies are zero or tiny.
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
  // Rounded, not cut off, as the quotient of two doubles may fall just short of a whole number.
  const int lines = static_cast<int>(std::lround(scale.max / scale.step));
  for (int i = 0; i <= lines; ++i) {
    const double value = scale.step * i;
    const int y =
        f.top + f.plotHeight() - static_cast<int>(std::lround(f.plotHeight() * value / scale.max));
    svg += "<line x1=\"" + std::to_string(f.left) + "\" x2=\"" + std::to_string(f.width - f.right) +
           "\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) +
           "\" stroke=\"#e6e9ee\"/>";
    // One decimal is enough: as the top is at least 1, the smallest step is 0.5.
    svg += "<text x=\"" + std::to_string(f.left - 4) + "\" y=\"" + std::to_string(y + 4) +
           "\" text-anchor=\"end\">" + fixedDecimals(value, scale.step < 1 ? 1 : 0) + "</text>";
  }
  return svg + "<text x=\"4\" y=\"" + std::to_string(f.top + 10) + "\">ms</text>";
}

// Labels at midnights (or at round hours for a short window).
std::string timeAxis(const Frame& f, std::int64_t from, std::int64_t to) {
  // At least 1, as it divides below.
  const std::int64_t span = std::max<std::int64_t>(1, to - from);
  std::int64_t step = 86400;
  for (const std::int64_t candidate :
       {std::int64_t{3600}, std::int64_t{3 * 3600}, std::int64_t{6 * 3600}, std::int64_t{12 * 3600},
        std::int64_t{86400}, std::int64_t{2 * 86400}, std::int64_t{7 * 86400},
        std::int64_t{28 * 86400}, std::int64_t{91 * 86400}, std::int64_t{365 * 86400},
        std::int64_t{3650 * 86400}, std::int64_t{36500} * 86400}) {
    // Takes the first step that fits at most 10 whole times into the span: three days hold 12
    // steps of six hours but 6 of twelve, so twelve hours it is. The largest step remains if none
    // fits.
    step = candidate;
    if (span / candidate <= 10) break;
  }
  std::string svg;
  // Starts at the first multiple of the step not before `from`: with daily steps, 90000 is rounded
  // up to 172800.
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

// Widths are raised to one pixel so that very short spans stay visible. The title goes in as it
// is, so it must already be fit for markup.
std::string rect(double x, int y, double width, int height, std::string_view fill,
                 std::string_view title = {}) {
  std::string svg = "<rect x=\"" + fixedDecimals(x, 1) + "\" y=\"" + std::to_string(y) +
                    "\" width=\"" + fixedDecimals(std::max(width, 1.0), 1) + "\" height=\"" +
                    std::to_string(height) + "\" fill=\"" + std::string(fill) + "\"";
  if (title.empty()) return svg + "/>";
  return svg + "><title>" + std::string(title) + "</title></rect>";
}

// Per pixel column: grey where nothing was measured, red where probes were
// lost (dark when all were), the min-max range and the median of the answers.
}  // namespace

std::string timelineSvg(const TargetData& data, std::int64_t from, std::int64_t to, int height) {
  Frame f;
  f.height = height;
  // One pixel per column, so a column's index is also its x offset within the plot.
  if (!data.timeline.empty()) f.width = static_cast<int>(data.timeline.size()) + f.left + f.right;
  const std::vector<TimelineColumn>& columns = data.timeline;
  const double pixelSeconds = static_cast<double>(to - from) / f.plotWidth();
  // The axis follows p99 and the column medians, not the maximum, so that a few spikes do not
  // flatten the rest of the curve. With p99 at 40 and no median above 60 it ends at 60.
  double top = data.analysis.latency ? data.analysis.latency->p99 * 1.5 : 1;
  for (const TimelineColumn& column : columns) {
    if (column.answered()) top = std::max<double>(top, column.median);
  }
  const Scale scale = niceScale(top);
  // Pixel rows count downwards. Values above the axis are held at its top edge.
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
    // The band is cut to the window, while its title still names the gap's full times.
    const double width =
        static_cast<double>(std::min(gap.end, to) - std::max(gap.start, from)) / pixelSeconds;
    svg += rect(x, f.top, width, f.plotHeight(), "#d9dce1",
                "no data / 无数据: " + localTimestamp(gap.start) + " – " + localTimestamp(gap.end));
  }
  // Runs of columns with the same loss level become one band.
  for (std::size_t i = 0; i < columns.size();) {
    // 0 is no loss, 1 some, 2 all lost. Loss is tested first because a column without probes is
    // not answered() either, and it must not turn red.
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
  // The segments are gathered into two paths instead of one element per column, which keeps the
  // page small.
  std::string ranges, medians;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].answered()) continue;
    // Half a pixel to the right puts the one pixel stroke in the middle of its column.
    const std::string x = fixedDecimals(f.left + static_cast<double>(i) + 0.5, 1);
    // The extra half pixel gives the line some length even when minimum and maximum are equal.
    ranges += "M" + x + " " + fixedDecimals(yOf(columns[i].max), 1) + "V" +
              fixedDecimals(yOf(columns[i].min) + 0.5, 1);
    medians += "M" + fixedDecimals(f.left + static_cast<double>(i), 1) + " " +
               fixedDecimals(yOf(columns[i].median), 1) + "h1";
  }
  svg += "<path d=\"" + ranges + "\" stroke=\"#9ab7e0\" stroke-width=\"1\" fill=\"none\"/>";
  svg += "<path d=\"" + medians + "\" stroke=\"#1a56b8\" stroke-width=\"2\" fill=\"none\"/>";
  return svg + "</svg>";
}

// The hourly p50/p95/p99 band.
std::string hourlyBandSvg(const TargetAnalysis& a) {
  // Width and height must agree with the numbers written out in the svg tag below.
  Frame f;
  f.width = 520;
  f.height = 200;
  double top = 1;
  for (const HourFigures& h : a.hours) top = std::max(top, h.p99.value_or(0));
  const Scale scale = niceScale(top);
  const double slot = f.plotWidth() / 24.0;
  // Needs no limit at the top, as the scale covers the highest p99.
  const auto yOf = [&](double value) {
    return f.top + f.plotHeight() - value / scale.max * f.plotHeight();
  };
  std::string svg =
      "<svg viewBox=\"0 0 520 200\" width=\"520\" height=\"200\" role=\"img\" aria-label=\"latency "
      "by hour\">";
  svg += yAxis(f, scale);
  for (int hour = 0; hour < 24; hour += 3) {
    svg += "<text x=\"" + fixedDecimals(f.left + slot * (hour + 0.5), 1) + "\" y=\"" +
           std::to_string(f.height - 8) + "\" text-anchor=\"middle\">" + std::to_string(hour) +
           ":00</text>";
  }
  for (int hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[static_cast<std::size_t>(hour)];
    // The three percentiles are set together, so a present p50 means the other two can be read as
    // well.
    if (!h.p50) continue;
    // Two pixels are left free on both sides of the slot, hence the width of slot - 4.
    const double x = f.left + slot * hour + 2;
    const std::string title = std::to_string(hour) + ":00 p50 " + ms(*h.p50) + ", p95 " +
                              ms(*h.p95) + ", p99 " + ms(*h.p99) + ", loss / 丢包率 " +
                              fixedDecimals(h.lossPercent(), 2) + "%";
    svg += "<g><title>" + title + "</title>";
    // The light bar runs from p99 down to p50 and the darker one from p95 covers its lower part,
    // so the order matters. The added pixel keeps a bar visible when its percentiles are equal.
    svg += rect(x, static_cast<int>(yOf(*h.p99)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p99)) + 1, "#dbe6f6");
    svg += rect(x, static_cast<int>(yOf(*h.p95)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p95)) + 1, "#9ab7e0");
    svg += rect(x, static_cast<int>(yOf(*h.p50)) - 1, slot - 4, 3, "#1a56b8") + "</g>";
  }
  return svg + "</svg>";
}

}  // namespace ombrilo::report
