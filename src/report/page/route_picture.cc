/*
 * Draws one or two traces as rows of SVG nodes on a shared grid of columns, so that the same hop
 * number stands at the same x in both. routePictureSvg first settles how many columns the rows
 * need, then has row() draw the baseline above the outage, and last lays the frame over the hop
 * where they part. Column 0 is this machine, column n is hop n, and the target stands at its own
 * hop or one column past the last.
 */
#include "report/page/route_picture.h"

#include <algorithm>

#include "report/page/html_page.h"

namespace ombrilo::report {
namespace {

// The centre of column n lies at labelWidth + n * step, so hop 1 is at 216 and hop 4 at 414. The
// frame in routePictureSvg repeats this sum and must change with it.
constexpr int labelWidth = 150;  // the row's name on the left
constexpr int step = 66;         // between two hops
constexpr int rowHeight = 62;
constexpr int top = 18;

std::string number(int value) { return std::to_string(value); }

// An address short enough to sit under its hop; the whole one in its title.
std::string shortAddress(const std::string& address) {
  // Fifteen characters hold the longest dotted IPv4 address; a longer one, such as most IPv6
  // addresses, keeps its first 13 and an ellipsis.
  return address.size() <= 15 ? address : address.substr(0, 13) + "…";
}

// One row: its label, then you, the hops 1 to `last` and the target.
std::string row(const RouteTrace& trace, int y, int last, const std::string& label) {
  const PathFacts& facts = trace.facts;
  const bool complete = trace.state == TraceState::complete;
  std::string svg = "<text x=\"4\" y=\"" + number(y + 4) + "\" class=\"caption\">" +
                    escapeHtml(label) + "</text>";
  const auto x = [](int column) { return labelWidth + column * step; };
  // A trace that reached its target ends there; the others run to the last column.
  const int targetColumn = facts.reachedTarget ? std::max(facts.lastHop, 1) : last + 1;
  // The line first, under the nodes: solid up to the last hop that answered.
  const int solidTo = facts.reachedTarget ? targetColumn : facts.lastHop;
  // SVG paints in document order, so the nodes that follow cover the line. For an unreached target
  // with lastHop 5 and last 8, the solid part runs from 150 to 480 and the dashes go on to 744,
  // column 9.
  svg += "<line x1=\"" + number(x(0)) + "\" y1=\"" + number(y) + "\" x2=\"" + number(x(solidTo)) +
         "\" y2=\"" + number(y) + "\" stroke=\"#7a8494\" stroke-width=\"2\"/>";
  if (solidTo < targetColumn) {
    svg += "<line x1=\"" + number(x(solidTo)) + "\" y1=\"" + number(y) + "\" x2=\"" +
           number(x(targetColumn)) + "\" y2=\"" + number(y) +
           "\" stroke=\"#c3c9d2\" stroke-width=\"2\" stroke-dasharray=\"4 4\"/>";
  }
  svg += "<circle cx=\"" + number(x(0)) + "\" cy=\"" + number(y) +
         "\" r=\"6\" fill=\"#1a56b8\"><title>this machine / 本机</title></circle>";
  // Stops short of the target's column, which gets the square below instead of a circle.
  for (int n = 1; n < targetColumn; ++n) {
    // Null if the trace has no hop of this number; that is told apart in the title from a hop that
    // was probed and stayed silent.
    const RouteHop* hop = hopNumbered(trace.hops, n);
    const bool answered = hop != nullptr && hop->answered();
    const bool unreachable = answered && !hop->unreachable.empty();
    // The first hop left silent after the last that answered, when the trace ran to its end.
    const bool firstSilent = complete && !facts.reachedTarget && n == facts.lastHop + 1;
    // An unreachable hop has answered as well, so it must be tested first, here and for the
    // stroke, or it would turn green.
    const std::string fill = unreachable ? "#e08a00" : answered ? "#2e7d32" : "#fff";
    const std::string stroke = unreachable   ? "#e08a00"
                               : answered    ? "#2e7d32"
                               : firstSilent ? "#c62828"
                                             : "#9aa3b0";
    std::string title = "hop " + number(n) + ": ";
    if (!answered) {
      title += hop == nullptr ? "not reached / 未到达" : "no answer / 无应答";
    } else {
      title += hop->addresses.front();
      if (unreachable) title.append(" (").append(hop->unreachable).append(")");
    }
    svg.append("<circle cx=\"")
        .append(number(x(n)))
        .append("\" cy=\"")
        .append(number(y))
        .append("\" r=\"7\" fill=\"")
        .append(fill)
        .append("\" stroke=\"")
        .append(stroke)
        .append("\" stroke-width=\"2\"><title>")
        .append(escapeHtml(title))
        .append("</title></circle><text x=\"")
        .append(number(x(n)))
        .append("\" y=\"")
        .append(number(y - 11))
        .append("\" text-anchor=\"middle\">")
        .append(number(n));
    // Puts the mark beside the hop number too, so that it can be read without the colour or the
    // title.
    if (unreachable) svg.append(" ").append(escapeHtml(hop->unreachable));
    svg.append("</text>");
    if (answered) {
      // Staggered, so that neighbouring addresses never overlap.
      svg.append("<text x=\"")
          .append(number(x(n)))
          .append("\" y=\"")
          .append(number(y + (n % 2 ? 20 : 31)))
          .append("\" text-anchor=\"middle\" font-size=\"9\">")
          .append(escapeHtml(shortAddress(hop->addresses.front())))
          .append("</text>");
    }
  }
  // The target's address follows the same odd and even stagger as the hops: with the target in
  // column 6 it sits 31 below the line, and that of hop 5 sits 20 below.
  const int end = x(targetColumn);
  svg += "<rect x=\"" + number(end - 7) + "\" y=\"" + number(y - 7) +
         "\" width=\"14\" height=\"14\" fill=\"" + (facts.reachedTarget ? "#2e7d32" : "#fff") +
         "\" stroke=\"" + (facts.reachedTarget ? "#2e7d32" : "#9aa3b0") +
         "\" stroke-width=\"2\"><title>" + escapeHtml("target " + trace.block.address) +
         "</title></rect><text x=\"" + number(end) + "\" y=\"" +
         number(y + (targetColumn % 2 ? 20 : 31)) + "\" text-anchor=\"middle\" font-size=\"9\">" +
         escapeHtml(shortAddress(trace.block.address)) + "</text>";
  return svg;
}

}  // namespace

std::string routePictureSvg(const RouteFinding& finding) {
  const RouteTrace& outage = *finding.trace;
  // Hops up to the furthest either trace printed, the target's own hop apart.
  int last = 1;
  // The baseline may be null and then adds nothing. A target reached at hop 9 counts only its hops
  // up to 8, because the square takes column 9, which is last + 1.
  for (const RouteTrace* trace : {finding.trace, finding.baseline}) {
    if (trace == nullptr) continue;
    const PathFacts& facts = trace->facts;
    for (const RouteHop& hop : trace->hops) {
      if (!(facts.reachedTarget && hop.number == facts.lastHop)) last = std::max(last, hop.number);
    }
    // Leaves a column for the first silent hop, so that row() can draw its red ring before the
    // target.
    if (!facts.reachedTarget) last = std::max(last, facts.lastHop + 1);
  }
  // Keeps a large hop number from stretching the picture beyond maxTraceHops columns.
  last = std::clamp(last, 1, maxTraceHops);
  const int rows = finding.baseline != nullptr ? 2 : 1;
  // Room for the label, the columns up to last + 1 and a margin: 784 wide for a last of 8. The
  // height is 142 with a baseline and 80 without.
  const int width = labelWidth + (last + 1) * step + 40;
  const int height = top + rows * rowHeight;
  std::string svg = "<svg class=\"route\" viewBox=\"0 0 " + number(width) + " " + number(height) +
                    "\" width=\"" + number(width) + "\" role=\"img\"><title>" +
                    escapeHtml("the path: you, the hops, the target / 路径：本机、各跳、目标") +
                    "</title>";
  // The first row's line lies at 32; with a baseline the outage row moves down to 94.
  int y = top + 14;
  if (finding.baseline != nullptr) {
    svg += row(*finding.baseline, y, last,
               "at " + finding.baseline->block.time.substr(0, 5) + " / 正常时");
    y += rowHeight;
  }
  svg += row(outage, y, last, "outage " + outage.block.time.substr(0, 5) + " / 中断时");
  // A partedAt of 0 or less means no such hop, and one beyond the last column would frame nothing.
  // Hop 4 gets a frame from 398 to 430, and its height spans whichever rows were drawn.
  if (finding.verdict.partedAt > 0 && finding.verdict.partedAt <= last) {
    const int x = labelWidth + finding.verdict.partedAt * step;
    svg += "<rect x=\"" + number(x - 16) + "\" y=\"" + number(top - 4) +
           "\" width=\"32\" height=\"" + number(rows * rowHeight) +
           "\" fill=\"none\" stroke=\"#c62828\" stroke-width=\"2\" rx=\"6\"><title>" +
           escapeHtml("answered then, not during the outage / 正常时应答，中断时无应答") +
           "</title></rect>";
  }
  return svg + "</svg>";
}

}  // namespace ombrilo::report
