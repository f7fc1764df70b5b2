#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/analysis.h"

namespace ombrilo::report {

/// Whether a target, as shown, is an address of the user's own network side:
/// private IPv4 (RFC 1918), shared address space (100.64.0.0/10), link-local
/// (169.254.0.0/16, fe80::/10).
bool isOwnNetworkAddress(std::string_view target);

/// The outages of all series merged by overlapping time.
struct Incident {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::vector<std::size_t> down;       // series with an outage in it
  std::vector<std::size_t> answering;  // series measured throughout, without an outage
  std::int64_t duration() const { return end - start; }
};

/// `series` in the page's order; incidents in time order.
std::vector<Incident> mergeIncidents(const std::vector<const TargetAnalysis*>& series);

/// What the targets show about where the break was, in English and Chinese;
/// empty when no target of the user's own network side says anything.
std::string incidentVerdict(const Incident& incident,
                            const std::vector<const TargetAnalysis*>& series);

}  // namespace ombrilo::report
