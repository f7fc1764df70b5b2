#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrilo {

/// The counts of one run; nothing of it is kept between runs.
struct stats {
  std::int64_t sent = 0;
  std::int64_t received = 0;
  double minRtt = 9999;  // a fixed start, not the first latency
  double maxRtt = 0;
  double totalRtt = 0;
};

void countAnswer(stats& s, double latency);

/// The statistics report, from its two leading empty lines to "Done. 5s exiting...".
std::string reportText(std::string_view target, const stats& s);

}  // namespace ombrilo
