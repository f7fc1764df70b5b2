#pragma once

#include <cstdint>
#include <string>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// "6 days 9 h", "40 min", "2 min 30 s": a duration to read at a glance.
std::string roundedDuration(std::int64_t seconds);
/// The same in Chinese.
std::string roundedDurationZh(std::int64_t seconds);
/// "Sat 2026-03-07" and "2026-03-07 周六" of local seconds.
std::string weekdayDate(std::int64_t seconds);
std::string weekdayDateZh(std::int64_t seconds);

/// A short paragraph of facts the data supports: the time monitored, how
/// each target outside the user's own network answered and when loss was
/// worst, and the outages with the longest and what kept answering meanwhile.
struct Headline {
  std::string english;
  std::string chinese;
};
Headline headline(const Report& report);

}  // namespace ombrilo::report
