#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/analysis.h"
#include "report/log_data.h"

namespace ombrilo::report {

struct TargetData {
  std::string nameTarget;     // as in the file names
  std::vector<Probe> probes;  // in time order, inside the window
  std::size_t files = 0;
  std::size_t unparsedLines = 0;
  TargetAnalysis analysis;
};

/// Everything one page shows.
struct Report {
  std::vector<TargetData> targets;
  std::int64_t windowStart = 0;  // local seconds, inclusive
  std::int64_t windowEnd = 0;    // local seconds, exclusive
  std::string generatedAt;       // local time of the machine that made the report
  std::string utcOffset;         // of that machine, "+08:00"
};

/// "YYYY-MM-DD HH:MM:SS" of local seconds.
std::string localTimestamp(std::int64_t seconds);
/// "1 h 02 min 03 s" and shorter forms.
std::string durationText(std::int64_t seconds);

}  // namespace ombrilo::report
