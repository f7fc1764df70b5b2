/*
 * Turns log text and figures into the small pieces of HTML that the page's sections share, and
 * chooses which targets they show. Some results are ready markup and others plain text: fileList
 * escapes its names itself, whereas seriesName does not and leaves that to the caller.
 */
#include "report/page/html_text.h"

#include <algorithm>

#include "common/text_format.h"

namespace ombrilo::report {

// Replacements go to a second string, so the ampersand of an entity is not escaped again within
// one call. Escaping a text twice would show the entity itself, so do it once, on insertion.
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

std::string lossClassName(double percent) {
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

std::string lossClass(double percent) {
  const std::string name = lossClassName(percent);
  return name.empty() ? "" : " class=\"" + name + "\"";
}

std::string shownTimestamp(std::int64_t local, bool secondPass) {
  return localTimestamp(local) +
         (secondPass ? " (second time, after the clock went back / 时钟回拨后第二次)" : "");
}

std::string lossCell(std::int64_t lost, std::int64_t probes) {
  // Returns before the share is worked out, as zero probes would be the divisor.
  if (probes == 0) return "<td>–</td>";
  return "<td" + lossClass(percentOf(lost, probes)) + ">" + percentText(lost, probes) + " %</td>";
}

std::string moreNote(std::size_t count) {
  // A table of exactly maxRows rows is complete and gets no note.
  if (count <= maxRows) return {};
  return "<p class=\"note\">The first " + std::to_string(maxRows) + " of " + std::to_string(count) +
         " are listed; the JSON output (--json) holds them all. / 仅列出前 " +
         std::to_string(maxRows) + " 项。</p>";
}

std::string seriesName(const TargetData& data, const Report& report) {
  std::string name = isolated(data.analysis.target);
  if (const std::string* label = labelOf(report, data)) name += " · " + isolated(*label);
  return data.folder.empty() ? name : name + " (" + isolated(data.folder) + ")";
}

std::string fileList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < maxRows; ++i) {
    text += (i ? ", " : "") + escapeHtml(names[i]);
  }
  return names.size() > maxRows ? text + ", …" : text;
}

// The pointers refer into report.targets, so they hold as long as the report lives and that vector
// is not changed.
std::vector<const TargetData*> mostTroubled(const Report& report, std::size_t count) {
  std::vector<const TargetData*> chosen;
  for (const TargetData& data : report.targets) chosen.push_back(&data);
  if (chosen.size() <= count) return chosen;
  // Stable, so that ties go to the earlier target: with losses 5, 9, 5 and a count of 2, the first
  // two are kept.
  std::stable_sort(chosen.begin(), chosen.end(), [](const TargetData* x, const TargetData* y) {
    return x->analysis.lost() > y->analysis.lost();
  });
  chosen.resize(count);
  std::sort(chosen.begin(), chosen.end());  // the page's order: they are one vector's elements
  return chosen;
}

}  // namespace ombrilo::report
