/*
 * Builds the page's charts as strings of SVG: latency over time, a status strip for several
 * targets, a day-by-hour heat map, a close-up of an incident and an hourly band. A chart settles
 * its size, opens the svg element with its caption, appends axes and marks, and closes the
 * element. SVG paints in document order, so the order of appending decides what covers what. In
 * the charts over time one TimelineColumn is one pixel wide, and spans given in seconds are mapped
 * onto the same width. The drawing helpers insert text as it comes, so names are escaped before
 * they reach them.
 */
#include "report/page/chart_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "common/text_format.h"
#include "report/analyse/headline.h"
#include "report/analyse/timeline.h"
#include "report/page/html_page.h"

namespace ombrilo::report {

std::string ms(double value, bool whole) {
  return fixedDecimals(value, whole ? 0 : value < 10 ? 2 : 1) + " ms";
}

namespace {

// A coordinate to a tenth of a pixel, without a ".0".
std::string coordinate(double value) {
  std::string text = fixedDecimals(value, 1);
  if (text.ends_with(".0")) text.resize(text.size() - 2);
  // A tiny negative value prints as "-0.0" and is cut to "-0" above.
  return text == "-0" ? "0" : text;
}

// Size and margins in pixels; the plot is what the margins leave. The defaults give 1000 - 52 - 10
// = 938 across and 190 - 10 - 24 = 156 down. Both are computed on call, so they follow when a
// chart changes a field.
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

// Takes the first of 1, 2, 5 or 10 times a power of ten that is no smaller than a quarter of
// `top`. For 130 the quarter is 32.5, so the step is 50 and the axis ends at 150; for 37 it is
// 9.25, which gives 10 and 40. The floor of 1 keeps zero out of log10.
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
  // The quotient is a whole number but for floating-point error, hence rounding instead of
  // truncation, which could lose the top line.
  const int lines = static_cast<int>(std::lround(scale.max / scale.step));
  for (int i = 0; i <= lines; ++i) {
    const double value = scale.step * i;
    const int y =
        f.top + f.plotHeight() - static_cast<int>(std::lround(f.plotHeight() * value / scale.max));
    svg += "<line x1=\"" + std::to_string(f.left) + "\" x2=\"" + std::to_string(f.width - f.right) +
           "\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) +
           "\" stroke=\"#e6e9ee\"/>";
    // The smallest step niceScale yields is 0.5, for a top of up to 2, so one decimal is enough.
    svg += "<text x=\"" + std::to_string(f.left - 4) + "\" y=\"" + std::to_string(y + 4) +
           "\" text-anchor=\"end\">" + fixedDecimals(value, scale.step < 1 ? 1 : 0) + "</text>";
  }
  return svg + "<text x=\"4\" y=\"" + std::to_string(f.top + 10) + "\">ms</text>";
}

// An SVG that names what it shows in its top right corner, so that a cropped
// copy still says which target and which time it is.
std::string openSvg(int width, int height, std::string_view what, std::string_view caption) {
  // `what` and `caption` also land inside a quoted attribute, so they must already be escaped: a
  // bare quote would end it early.
  return "<svg viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
         "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" role=\"img\" aria-label=\"" + std::string(what) + std::string(caption) + "\">" +
         "<text class=\"caption\" x=\"" + std::to_string(width - 10) +
         "\" y=\"15\" text-anchor=\"end\">" + std::string(caption) + "</text>";
}

std::string verticalLine(int x, const Frame& f, std::string_view colour) {
  return "<line x1=\"" + std::to_string(x) + "\" x2=\"" + std::to_string(x) + "\" y1=\"" +
         std::to_string(f.top) + "\" y2=\"" + std::to_string(f.top + f.plotHeight()) +
         "\" stroke=\"" + std::string(colour) + "\"/>";
}

std::string label(int x, int y, std::string_view text) {
  return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" text-anchor=\"middle\">" + std::string(text) + "</text>";
}

// A short window gets round hours; a long one its midnights with weekdays
// ("Sat 03-07"), and hour ticks between them while they fit.
std::string timeAxis(const Frame& f, std::int64_t from, std::int64_t to) {
  // At least 1, because xOf divides by it.
  const std::int64_t span = std::max<std::int64_t>(1, to - from);
  constexpr std::int64_t hour = 3600, day = 86400;
  const auto xOf = [&](std::int64_t t) {
    // Multiplying before the integer division keeps the fraction: noon of a one-day chart with a
    // 938-pixel plot lands at 43200 * 938 / 86400 = 469 pixels from the left margin.
    return f.left + static_cast<int>((t - from) * f.plotWidth() / span);
  };
  std::string svg;
  if (span <= 2 * day) {
    std::int64_t step = hour;
    // Takes the finest step with at most 12 intervals. A span of 24 hours gives 24, then 12, so
    // ticks fall every 2 hours; 48 hours go on to a step of 6.
    for (const std::int64_t candidate : {hour, 2 * hour, 3 * hour, 6 * hour, 12 * hour}) {
      step = candidate;
      if (span / candidate <= 12) break;
    }
    // Rounds `from` up to a multiple of the step, so ticks sit on round hours: 3700 with a step of
    // 3600 starts at 7200. `to` itself gets no tick.
    for (std::int64_t t = (from + step - 1) / step * step; t < to; t += step) {
      const std::string stamp = localTimestamp(t);
      // Holds because these times count seconds of local time, whose days start at multiples of
      // 86400.
      const bool midnight = t % day == 0;
      svg += verticalLine(xOf(t), f, midnight ? "#c9ced6" : "#eef0f3");
      svg += label(
          xOf(t), f.height - 8,
          midnight ? weekdayDate(t).substr(0, 3) + " " + stamp.substr(5, 5) : stamp.substr(11, 5));
    }
    return svg;
  }
  std::int64_t step = day;
  // As above, with at most 10 whole intervals: 30 days give 30, 15, then 4, so a label every 7
  // days.
  for (const std::int64_t candidate :
       {day, 2 * day, 7 * day, 28 * day, 91 * day, 365 * day, 3650 * day, 36500 * day}) {
    step = candidate;
    if (span / candidate <= 10) break;
  }
  if (step == day && span <= 8 * day) {
    for (std::int64_t t = (from + 6 * hour - 1) / (6 * hour) * (6 * hour); t < to; t += 6 * hour) {
      // Midnights are left to the loop below, which draws them darker and with a label.
      if (t % day != 0) svg += verticalLine(xOf(t), f, "#f1f3f6");
    }
  }
  // Starts at the first midnight in the chart and counts steps from there, so a weekly tick falls
  // on whatever weekday comes first. Steps of more than a week are labelled with the full date, as
  // the year may change between them.
  for (std::int64_t t = (from + day - 1) / day * day; t < to; t += step) {
    const std::string stamp = localTimestamp(t);
    svg += verticalLine(xOf(t), f, "#c9ced6");
    svg += label(xOf(t), f.height - 8,
                 step <= 7 * day ? weekdayDate(t).substr(0, 3) + " " + stamp.substr(5, 5)
                                 : stamp.substr(0, 10));
  }
  return svg;
}

// Drawn at least one pixel wide, so a very short span still shows. A title becomes a child
// element, which browsers show as a tooltip.
std::string rect(double x, int y, double width, int height, std::string_view fill,
                 std::string_view title = {}) {
  std::string svg = "<rect x=\"" + fixedDecimals(x, 1) + "\" y=\"" + std::to_string(y) +
                    "\" width=\"" + fixedDecimals(std::max(width, 1.0), 1) + "\" height=\"" +
                    std::to_string(height) + "\" fill=\"" + std::string(fill) + "\"";
  if (title.empty()) return svg + "/>";
  return svg + "><title>" + std::string(title) + "</title></rect>";
}

// Rectangles without a title of their own gathered into one path per colour,
// which takes a fraction of the bytes of as many rect elements.
class ColourPaths {
 public:
  // Appends one closed subpath: start, across, down, back, close. A 3 by 156 rectangle at (52, 24)
  // becomes "M52 24h3v156h-3z". Width has the same floor of one pixel as in rect.
  void add(double x, double y, double width, double height, const std::string& colour) {
    std::string& d = paths_[colour];
    const std::string across = coordinate(std::max(width, 1.0));
    d += "M" + coordinate(x) + " " + coordinate(y) + "h" + across + "v" + coordinate(height) +
         "h-" + across + "z";
  }
  std::string svg() const {
    std::string out;
    // The map yields colours in the order of their text, not in the order of adding, so
    // overlapping rectangles of different colours must not rely on which was added last.
    for (const auto& [colour, d] : paths_) {
      out.append("<path fill=\"").append(colour).append("\" d=\"").append(d).append("\"/>");
    }
    return out;
  }

 private:
  std::map<std::string, std::string> paths_;
};

// Marks for spans (outages, stretches without data) over [from, to) of a
// chart `pixelSeconds` to the pixel, at least `minWidth` wide: the
// `titled` longest with a title each, the rest in one path.
template <class Span>
std::string spanMarks(const SpillList<Span>& spans, std::int64_t from, std::int64_t to, double left,
                      double pixelSeconds, int y, int height, double minWidth,
                      const std::string& colour, std::string_view what,
                      std::int64_t minDuration = 0) {
  const auto inChart = [&](const Span& s) {
    // Both tests are strict, so a span that ends exactly at `from` or starts exactly at `to` is
    // left out.
    return s.duration() >= minDuration && s.end > from && s.start < to;
  };
  // Spans outside the chart score -1, so a long one elsewhere does not compete for the 20 titles.
  // The loop below walks this list in step with the spans and therefore needs its indices in
  // ascending order.
  const std::vector<std::size_t> titled = longestIndices(
      spans, 20, [&](const Span& s) { return inChart(s) ? s.duration() : -1; }, 0);
  std::string svg;
  ColourPaths rest;
  // The rest joined where they touch on the chart: a few hundred at most.
  std::optional<std::pair<double, double>> run;
  const auto closeRun = [&] {
    if (run) rest.add(run->first, y, run->second - run->first, height, colour);
    run.reset();
  };
  std::size_t index = 0, nextTitled = 0;
  for (const Span& s : spans) {
    const bool withTitle = nextTitled < titled.size() && titled[nextTitled] == index;
    if (withTitle) ++nextTitled;
    // Counted before the skip below, because `titled` holds positions in the whole list, not among
    // the spans shown.
    ++index;
    if (!inChart(s)) continue;
    // The mark is clipped to the chart, while its title further down gives the full times and
    // duration.
    const double x = left + static_cast<double>(std::max(s.start, from) - from) / pixelSeconds;
    const double width =
        std::max(minWidth,
                 static_cast<double>(std::min(s.end, to) - std::max(s.start, from)) / pixelSeconds);
    if (withTitle) {
      svg += rect(x, y, width, height, colour,
                  std::string(what) + localTimestamp(s.start) + " – " + localTimestamp(s.end) +
                      ", " + durationText(s.duration()));
    } else if (run && x >= run->first && x <= run->second + 0.5) {
      // Starting up to half a pixel past the end still counts as touching. With a pending run from
      // 100 to 103, a mark 3 wide at 103.4 extends it to 106.4, while one at 104 starts a new run.
      run->second = std::max(run->second, x + std::max(width, 1.0));
    } else {
      closeRun();
      run = {x, x + std::max(width, 1.0)};
    }
  }
  // The last run has no successor to close it.
  closeRun();
  // Titled marks come last so that they lie on top, where the pointer reaches them.
  return rest.svg() + svg;
}

// The page's loss marks, then darker reds by the share lost, so that one
// lost probe, half and all look apart.
std::string lossColour(double percentLost) {
  if (percentLost >= 100) return "#a50e0e";
  if (percentLost >= 50) return "#d93025";
  if (percentLost >= 25) return "#ec7a70";
  // Below a quarter, lossMark decides, which keeps these colours in line with the marks it gives
  // elsewhere.
  switch (lossMark(percentLost)) {
    case LossMark::red:
      return "#f4a9a3";
    case LossMark::amber:
      return "#f6c26b";
    case LossMark::none:
      break;
  }
  // Reached by a loss too small for a mark. The callers here ask only about columns with a lost
  // probe, so this pale yellow still means some loss.
  return "#fbe7b0";
}

// Local time that never happened: the clock was set forward over it.
constexpr const char* clockSkippedColour = "#ece6f5";

// One row of a status strip: grey without probes, green when all answered,
// else the loss colour; runs of columns in the same state are one rectangle.
std::string statusRow(const std::vector<TimelineColumn>& timeline, int left, int y, int height) {
  const auto colour = [](const TimelineColumn& c) {
    // The order matters: a skipped column without probes would otherwise look like missing data,
    // and the test for zero probes comes before a share of them is computed.
    return c.clockSkipped  ? std::string(clockSkippedColour)
           : c.probes == 0 ? std::string("#e3e6ea")
           : c.lost == 0   ? std::string("#5aa469")
                           : lossColour(percentOf(c.lost, c.probes));
  };
  ColourPaths paths;
  for (std::size_t i = 0; i < timeline.size();) {
    const std::string state = colour(timeline[i]);
    std::size_t end = i + 1;
    while (end < timeline.size() && colour(timeline[end]) == state) ++end;
    // Columns 5 to 7 in one state give i = 5 and end = 8: a rectangle 3 pixels wide that starts 5
    // pixels into the strip.
    paths.add(left + static_cast<double>(i), y, static_cast<double>(end - i), height, state);
    i = end;
  }
  return paths.svg();
}

}  // namespace

std::string timelineSvg(const TargetData& data, std::int64_t from, std::int64_t to, int height,
                        std::optional<double> sharedTop) {
  Frame f;
  f.height = height;
  f.top = 24;  // room for the caption
  // Makes the plot exactly as wide as there are columns, one pixel each; without columns the
  // default width stays.
  if (!data.timeline.empty()) f.width = static_cast<int>(data.timeline.size()) + f.left + f.right;
  const std::vector<TimelineColumn>& columns = data.timeline;
  const double pixelSeconds = static_cast<double>(to - from) / f.plotWidth();
  // Half as much again as the p99, raised to the highest column median if that is larger. With a
  // p99 of 40 and a highest median of 90 the top is 90, which niceScale turns into an axis to 100.
  // Single maxima may still lie above it, and so may medians when `sharedTop` sets the scale.
  double top = data.analysis.latency ? data.analysis.latency->p99 * 1.5 : 1;
  for (const TimelineColumn& column : columns) {
    if (column.answered()) top = std::max<double>(top, column.median);
  }
  const Scale scale = niceScale(sharedTop.value_or(top));
  const auto yOf = [&](double value) {
    // Values above the axis are held at its top edge instead of running into the caption.
    return f.top + f.plotHeight() - std::min(1.0, value / scale.max) * f.plotHeight();
  };

  const std::string caption = escapeHtml(isolated(data.analysis.name)) + " · " +
                              localTimestamp(from) + " – " + localTimestamp(to);
  std::string svg = openSvg(f.width, f.height, "latency timeline of ", caption);
  svg += yAxis(f, scale) + timeAxis(f, from, to);
  // Drawn before the latency paths so that it stays behind them. The minimum of 0 adds nothing
  // here, yet rect and ColourPaths still draw at least one pixel.
  svg += spanMarks(data.analysis.gaps, from, to, f.left, pixelSeconds, f.top, f.plotHeight(), 0,
                   "#d9dce1", "no data / 无数据: ");
  std::string ranges, medians, clipped;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!columns[i].answered()) continue;
    const std::string x = coordinate(f.left + static_cast<double>(i) + 0.5);
    // A vertical stroke from the column's maximum to its minimum, centred on the pixel by the 0.5
    // in x. The 0.5 added at the lower end gives it a length even when both values are equal.
    ranges += "M" + x + " " + coordinate(yOf(columns[i].max)) + "V" +
              coordinate(yOf(columns[i].min) + 0.5);
    medians += "M" + coordinate(f.left + static_cast<double>(i)) + " " +
               coordinate(yOf(columns[i].median)) + "h1";
    // A small triangle just under the top edge tells that the stroke below it was cut off.
    if (columns[i].max > scale.max) {
      clipped += "M" + x + " " + std::to_string(f.top) + "l-3 5h6z";
    }
  }
  svg += "<path d=\"" + ranges + "\" stroke=\"#9ab7e0\" stroke-width=\"1\" fill=\"none\"/>";
  svg += "<path d=\"" + medians + "\" stroke=\"#1a56b8\" stroke-width=\"2\" fill=\"none\"/>";
  if (!clipped.empty()) {
    svg += "<path d=\"" + clipped +
           "\" fill=\"#6b4fa0\"><title>above the axis top / 超出坐标上限</title></path>";
  }
  // Loss above the latency band, shaded by the share of probes lost in each
  // column: one lost probe looks unlike half of them, and unlike an outage.
  // Local time the clock skipped, one titled band for each run of it.
  for (std::size_t i = 0; i < columns.size();) {
    if (!columns[i].clockSkipped) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < columns.size() && columns[end].clockSkipped) ++end;
    svg +=
        rect(f.left + static_cast<double>(i), f.top, static_cast<double>(end - i), f.plotHeight(),
             clockSkippedColour, "clock set forward, no time missing / 时钟拨快，并无缺失");
    i = end;
  }
  ColourPaths loss;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Skipping columns without loss also leaves out those without probes, so no share of zero
    // probes is asked for.
    if (columns[i].lost == 0) continue;
    loss.add(f.left + static_cast<double>(i), f.top, 1, f.plotHeight(),
             lossColour(percentOf(columns[i].lost, columns[i].probes)));
  }
  // An outage of a minute or more stays visible at any zoom.
  svg += loss.svg() + spanMarks(data.analysis.outages, from, to, f.left, pixelSeconds, f.top,
                                f.plotHeight(), 3, "#a50e0e", "outage / 中断: ", 60);
  return svg + "</svg>";
}

std::string statusStripSvg(const std::vector<const TargetData*>& targets,
                           const std::vector<std::string>& names, std::int64_t from,
                           std::int64_t to) {
  Frame f;
  f.left = 170;
  f.top = 24;
  const int row = 18;
  // Three targets give 24 + 3 * 18 + 24 + 4 = 106 pixels.
  f.height = f.top + row * static_cast<int>(targets.size()) + f.bottom + 4;
  // The first target sets the width for all, so the timelines need equal numbers of columns to
  // line up with the axis.
  const std::size_t columns = targets.empty() ? 0 : targets.front()->timeline.size();
  f.width = static_cast<int>(columns) + f.left + f.right;
  // Without targets or columns the plot is 0 wide; the floor of 1 keeps the division defined.
  const double pixelSeconds = static_cast<double>(to - from) / std::max(1, f.plotWidth());
  const std::string caption =
      "all targets / 所有目标 · " + localTimestamp(from) + " – " + localTimestamp(to);
  std::string svg = openSvg(f.width, f.height, "status of ", caption);
  svg += timeAxis(f, from, to);
  for (std::size_t r = 0; r < targets.size(); ++r) {
    const int y = f.top + static_cast<int>(r) * row + 2;
    // `names` is read by the same index as `targets`, so it needs an entry for each of them in the
    // same order.
    svg += "<text x=\"4\" y=\"" + std::to_string(y + 12) + "\">" + escapeHtml(names[r]) + "</text>";
    const auto& timeline = targets[r]->timeline;
    svg += statusRow(timeline, f.left, y, row - 4);
    svg += spanMarks(targets[r]->analysis.outages, from, to, f.left, pixelSeconds, y, row - 4, 3,
                     "#a50e0e", "outage / 中断: ", 60);
  }
  return svg + "</svg>";
}

namespace {

// Loss is green without, amber and reds with; p95 the darker the further
// above the target's median.
std::string heatColour(const DayFigures& day, std::size_t hour, bool loss, double median) {
  const HourCell& c = day.hours[hour];
  if (c.probes > 0 && loss) {
    const double percent = percentOf(c.lost, c.probes);
    const LossMark mark = lossMark(percent);
    // Only a loss of exactly 0 is green; one too small for a mark is yellowish. Red splits at 10
    // percent: 5 percent, if marked red, takes the lighter shade and 10 the dark one.
    return percent == 0              ? "#d3ead8"
           : mark == LossMark::none  ? "#e9f1c9"
           : mark == LossMark::amber ? "#f6c26b"
           : percent < 10            ? "#ec7a70"
                                     : "#a50e0e";
  }
  // A negative p95 counts as no figure and ends in the same grey as an hour without probes.
  if (c.probes > 0 && c.p95 >= 0) {
    // With a median of 20 ms, a p95 of 30 gives 1.5 and the second shade, and one of 90 gives 4.5
    // and the darkest. The caller passes a median of at least 0.5, so this never divides by zero.
    const double ratio = c.p95 / median;
    return ratio <= 1.2 ? "#dbe6f6" : ratio <= 2 ? "#9ab7e0" : ratio <= 4 ? "#5b87c9" : "#1a3f8a";
  }
  return "#f1f3f6";
}

}  // namespace

std::string dayHourHeatmapSvg(const TargetAnalysis& a, std::size_t maxDays) {
  // Keeps the last days of the list: with 40 days and a limit of 30, rows start at index 10.
  const std::size_t first = a.days.size() > maxDays ? a.days.size() - maxDays : 0;
  const int rows = static_cast<int>(a.days.size() - first);
  const int cell = 17, row = 16, left = 130, gap = 30, top = 40, bottom = 22;
  const int grid = 24 * cell;
  // Two grids of 24 * 17 = 408 pixels: 130 + 816 + 30 + 10 = 986.
  const int width = left + 2 * grid + gap + 10;
  const int height = top + rows * row + bottom;
  // The floor of 0.5 ms stops a very small median from turning slight delays into dark cells.
  const double median = a.latency ? std::max(a.latency->p50, 0.5) : 1;
  const std::string caption =
      escapeHtml(isolated(a.name)) + " · " +
      localTimestamp(a.days.empty() ? 0 : a.days[first].day * 86400).substr(0, 10) + " – " +
      (a.days.empty() ? std::string() : isoDate(a.days.back().day));
  std::string svg = openSvg(width, height, "loss and p95 by day and hour of ", caption);
  ColourPaths cells;
  // The first pass draws loss and the day labels, the second p95 on the same rows.
  for (int g = 0; g < 2; ++g) {
    const int x0 = left + g * (grid + gap);
    svg += "<text x=\"" + std::to_string(x0) + "\" y=\"33\">" + (g == 0 ? "loss / 丢包率" : "p95") +
           "</text>";
    for (int hour = 0; hour < 24; hour += 6) {
      svg += label(x0 + hour * cell + cell / 2, height - 6, std::to_string(hour) + ":00");
    }
    for (int r = 0; r < rows; ++r) {
      const DayFigures& day = a.days[first + static_cast<std::size_t>(r)];
      const int y = top + r * row;
      if (g == 0) {
        svg += "<text x=\"4\" y=\"" + std::to_string(y + 12) + "\">" +
               weekdayDate(day.day * 86400) + "</text>";
      }
      for (std::size_t hour = 0; hour < 24;) {
        const std::string colour = heatColour(day, hour, g == 0, median);
        std::size_t end = hour + 1;
        while (end < 24 && heatColour(day, end, g == 0, median) == colour) ++end;
        // Neighbouring hours of one colour merge. Hours 8 to 10 start at 8 * 17 = 136 and are 3 *
        // 17 - 1 = 50 wide; the missing pixel, and the one in the height, leave a thin line to the
        // next cell.
        cells.add(x0 + static_cast<double>(hour) * cell, y,
                  static_cast<double>((end - hour) * cell - 1), row - 1, colour);
        hour = end;
      }
    }
  }
  return svg + cells.svg() + "</svg>";
}

namespace {

// About how wide `text` is drawn at the print's 15 px: a wide (CJK)
// character takes two narrow ones' room, the invisible isolates none.
int textWidth(std::string_view text) {
  int units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte of a UTF-8 character tells its length, so the loop steps over whole
    // characters.
    const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    const bool isolate = text.substr(i, 3) == isolateStart || text.substr(i, 3) == isolateEnd;
    // Every character of two or more bytes counts as wide, even an accented Latin letter, so the
    // estimate errs towards too much room. "ab中" makes 1 + 1 + 2 = 4 units, or 36 pixels.
    units += isolate ? 0 : length == 1 ? 1 : 2;
    i += length;
  }
  return units * 9;
}

}  // namespace

std::string incidentSvg(const IncidentView& view, const std::vector<std::string>& names) {
  static constexpr const char* colours[] = {"#1a56b8", "#d97706", "#7c3aed",
                                            "#059669", "#db2777", "#475569"};
  Frame f;
  // Room for the longest name before the rows, so that none is cut.
  f.left = 150;
  // The 24 covers the 16 pixels before the name and 8 after it: 20 narrow characters need 24 + 180
  // = 204. The cap below keeps a very long name from widening the chart without limit.
  for (const std::string& name : names) f.left = std::max(f.left, 24 + textWidth(name));
  f.left = std::min(f.left, 480);
  f.top = 24;
  const int row = 14;
  const int plot = 80;
  const int strips = row * static_cast<int>(view.timelines.size());
  f.width = incidentColumns + f.left + f.right;
  f.height = f.top + plot + 6 + strips + f.bottom;
  Frame plotFrame = f;
  // Gives yAxis a plot height of exactly `plot`, so its grid ends above the status rows; the time
  // axis uses the full frame and runs its lines through them.
  plotFrame.height = f.top + plot + f.bottom;
  double top = 1;
  for (const auto& timeline : view.timelines) {
    for (const TimelineColumn& c : timeline) {
      // A fifth of headroom over the highest median; only medians are drawn here, so none reaches
      // the top edge.
      if (c.answered()) top = std::max<double>(top, c.median * 1.2);
    }
  }
  const Scale scale = niceScale(top);
  const double pixelSeconds = static_cast<double>(view.to - view.from) / incidentColumns;
  const std::string caption = "incident / 中断事件 " + localTimestamp(view.start) + ", " +
                              durationText(view.end - view.start) + " · all targets / 所有目标";
  std::string svg = openSvg(f.width, f.height, "", caption);
  const double spanX = f.left + static_cast<double>(view.start - view.from) / pixelSeconds;
  // The shading comes first, as a background behind the grid, the latency lines and the status
  // rows.
  svg += rect(spanX, f.top, static_cast<double>(view.end - view.start) / pixelSeconds,
              plot + 6 + strips, "#fde8e6");
  svg += yAxis(plotFrame, scale);
  Frame axisFrame = f;
  svg += timeAxis(axisFrame, view.from, view.to);
  for (std::size_t t = 0; t < view.timelines.size(); ++t) {
    // Colours repeat after six targets, so the seventh looks like the first.
    const char* colour = colours[t % std::size(colours)];
    std::string path;
    const auto& timeline = view.timelines[t];
    for (std::size_t i = 0; i < timeline.size(); ++i) {
      if (!timeline[i].answered()) continue;
      const double y = f.top + plot - std::min(1.0, timeline[i].median / scale.max) * plot;
      path += "M" + coordinate(f.left + static_cast<double>(i)) + " " + coordinate(y) + "h1";
    }
    svg += "<path d=\"" + path + "\" stroke=\"" + colour + "\" stroke-width=\"2\" fill=\"none\"/>";
    // Each target's row lies under the plot in the order of the timelines, and `names` must follow
    // that order too.
    const int y = f.top + plot + 6 + static_cast<int>(t) * row;
    svg += rect(4, y + 3, 8, 8, colour);
    svg +=
        "<text x=\"16\" y=\"" + std::to_string(y + 11) + "\">" + escapeHtml(names[t]) + "</text>";
    svg += statusRow(timeline, f.left, y, row - 3);
  }
  return svg + "</svg>";
}

// The hourly p50/p95/p99 band.
std::string hourlyBandSvg(const TargetAnalysis& a) {
  Frame f;
  f.width = 520;
  f.height = 200;
  f.top = 24;  // room for the caption
  double top = 1;
  // An hour without a p99 counts as 0 and leaves the scale alone.
  for (const HourFigures& h : a.hours) top = std::max(top, h.p99.value_or(0));
  const Scale scale = niceScale(top);
  const double slot = f.plotWidth() / 24.0;
  const auto yOf = [&](double value) {
    // Needs no cap, since the scale reaches at least the highest p99.
    return f.top + f.plotHeight() - value / scale.max * f.plotHeight();
  };
  // The size repeats f.width and f.height and has to change together with them.
  std::string svg = openSvg(520, 200, "latency by hour of day of ",
                            escapeHtml(isolated(a.name)) + " · by hour / 按小时");
  svg += yAxis(f, scale);
  for (int hour = 0; hour < 24; hour += 3) {
    svg += "<text x=\"" + fixedDecimals(f.left + slot * (hour + 0.5), 1) + "\" y=\"" +
           std::to_string(f.height - 8) + "\" text-anchor=\"middle\">" + std::to_string(hour) +
           ":00</text>";
  }
  for (int hour = 0; hour < 24; ++hour) {
    const HourFigures& h = a.hours[static_cast<std::size_t>(hour)];
    // An hour without p50 gets no bar. Where p50 is set, p95 and p99 are read without a check, so
    // the three must be filled together.
    if (!h.p50) continue;
    const double x = f.left + slot * hour + 2;
    const std::string title = std::to_string(hour) + ":00 p50 " + ms(*h.p50) + ", p95 " +
                              ms(*h.p95) + ", p99 " + ms(*h.p99) + ", loss / 丢包率 " +
                              percentText(h.lost, h.probes) + "%";
    svg += "<g><title>" + title + "</title>";
    svg += rect(x, static_cast<int>(yOf(*h.p99)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p99)) + 1, "#dbe6f6");
    svg += rect(x, static_cast<int>(yOf(*h.p95)), slot - 4,
                static_cast<int>(yOf(*h.p50) - yOf(*h.p95)) + 1, "#9ab7e0");
    svg += rect(x, static_cast<int>(yOf(*h.p50)) - 1, slot - 4, 3, "#1a56b8") + "</g>";
  }
  return svg + "</svg>";
}

}  // namespace ombrilo::report
