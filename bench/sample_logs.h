#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ombrilo::bench {

struct SampleShape {
  std::vector<std::string> targets = {"192.168.1.1", "223.5.5.5"};
  int year = 2026, month = 11, day = 1;  // first day
  int days = 31;
  int firstHour = 0, lastHour = 24;  // the monitor runs from firstHour to lastHour each day
  std::uint32_t seed = 20261214;
};

/// Writes daily CSV logs as the monitor would, with evening congestion,
/// bursts of loss on the internet host and a few stretches without data.
/// Returns the number of probe lines written.
std::size_t writeSampleLogs(const std::string& directory, const SampleShape& shape);

}  // namespace ombrilo::bench
