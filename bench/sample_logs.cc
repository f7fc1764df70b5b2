/*
 * Writes made-up ping logs for benchmarks: one CSV per target and day, with a line every 3 s
 * inside the chosen hours, and returns the number of lines. Each target has its own generator,
 * seeded from the shape's seed and the target's position, so the same shape gives the same files.
 * The draws are taken in sequence as the days go by, so adding, removing or reordering one changes
 * what follows for that target.
 */
#include "sample_logs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "xorshift.h"

namespace ombrilo::bench {
namespace {

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void nextDay(int& year, int& month, int& day) {
  static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int length = month == 2 && leap(year) ? 29 : monthDays[month - 1];
  if (++day > length) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

}  // namespace

std::size_t writeSampleLogs(const std::string& directory, const SampleShape& shape) {
  std::filesystem::create_directories(directory);
  std::size_t lines = 0;
  for (std::size_t t = 0; t < shape.targets.size(); ++t) {
    Xorshift random{shape.seed + static_cast<std::uint32_t>(t) * 7919};
    const bool internet = shape.targets.size() == 1 || t > 0;  // with two, the first is the gateway
    std::string safe = shape.targets[t];
    std::replace(safe.begin(), safe.end(), '.', '_');
    int year = shape.year, month = shape.month, day = shape.day;
    // Lives outside the day loop, so a burst of losses can run on into the next day.
    int burstLeft = 0;
    for (int d = 0; d < shape.days; ++d, nextDay(year, month, day)) {
      char name[256];
      std::snprintf(name, sizeof name, "%s/ping_%s_%04d_%02d_%02d.csv", directory.c_str(),
                    safe.c_str(), year, month, day);
      std::string content = "Timestamp,Latency_ms\n";
      // Some days the machine sleeps for a while.
      const int runSeconds = (shape.lastHour - shape.firstHour) * 3600;
      const int sleepFrom =
          d % 5 == 1 ? shape.firstHour * 3600 + static_cast<int>(random.unit() * runSeconds / 2)
                     : -1;
      // Both ends at -1 make the test below false for each second, so nothing is skipped.
      const int sleepTo = sleepFrom < 0 ? -1 : sleepFrom + 40 * 60;
      for (int second = shape.firstHour * 3600 + 3; second < shape.lastHour * 3600; second += 3) {
        if (second >= sleepFrom && second < sleepTo) continue;
        const double hour = second / 3600.0;
        const bool evening = hour >= 19 && hour < 23;
        double latency = internet ? 28 + random.unit() * 6 : 1 + random.unit() * 1.5;
        // The product of two draws leans towards small values: 0.5 and 0.5 add 30 ms to the 15,
        // not 60.
        if (internet && evening) latency += 15 + random.unit() * random.unit() * 120;
        if (random.unit() < 0.002) latency += random.unit() * 300;
        if (internet && burstLeft == 0 && random.unit() < (evening ? 0.0008 : 0.0001)) {
          burstLeft = 1 + static_cast<int>(random.unit() * random.unit() * 80);
        }
        // The probe that starts a burst is itself lost, so a burst of 5 loses five lines, or 15 s.
        const bool lost = burstLeft > 0 || random.unit() < (internet ? 0.003 : 0.0003);
        if (burstLeft > 0) --burstLeft;
        char line[32];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d,%.2f\n", second / 3600, second / 60 % 60,
                      second % 60, lost ? -1.0 : std::floor(latency));
        content += line;
        ++lines;
      }
      std::ofstream(name, std::ios::binary) << content;
    }
  }
  return lines;
}

}  // namespace ombrilo::bench
