#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/analyse/report_model.h"

// What every section of the page shares: escaping, bounds, names and cells.
namespace ombrilo::report {

/// Tables list this many rows at most; the JSON output has them all.
inline constexpr std::size_t maxRows = 300;
/// Sections with charts of their own: a bound on the page whatever the logs hold.
inline constexpr std::size_t maxSections = 12;

/// Text made safe for HTML content and attribute values.
std::string escapeHtml(std::string_view text);

/// The page's style class for a loss share: "bad", "warn" or none.
std::string lossClassName(double percent);
/// The same as a `class` attribute, or nothing.
std::string lossClass(double percent);
/// A table cell with a loss share; "–" without a probe: no share of nothing.
std::string lossCell(std::int64_t lost, std::int64_t probes);

/// A time of an hour the clock went through twice says which time it was.
std::string shownTimestamp(std::int64_t local, bool secondPass);

/// Under a table of `count` rows cut at `maxRows`: where the rest are.
std::string moreNote(std::size_t count);

/// The target, its name when the user gave one, and the folder its files came
/// from when machines watched it side by side.
std::string seriesName(const TargetData& data, const Report& report);

/// The first `maxRows` of `names`, "…" for the rest.
std::string fileList(const std::vector<std::string>& names);

/// All series in the page's order when there are at most `count`, else the
/// `count` with the most lost probes, still in the page's order.
std::vector<const TargetData*> mostTroubled(const Report& report, std::size_t count);

}  // namespace ombrilo::report
