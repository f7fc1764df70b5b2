/*
 * Turns clock readings into fixed-width, zero-padded text and works out the machine's UTC offset
 * through the C library's time functions.
 */
#include "common/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ombrilo {

std::string timeOfDay(const LocalTime& time) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return buffer;
}

std::string dateStamp(const LocalTime& time) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%04d_%02d_%02d", time.year, time.month, time.day);
  return buffer;
}

std::string isoDateOf(const LocalTime& time) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", time.year, time.month, time.day);
  return buffer;
}

std::string utcOffsetAt(long long utc) {
  const auto now = static_cast<std::time_t>(utc);
  // Copied at once, because the C library may reuse the buffer gmtime points to.
  std::tm asUtc = *std::gmtime(&now);
  asUtc.tm_isdst = -1;  // read as local time: mktime finds out about daylight saving
  const auto offset = static_cast<long>(std::difftime(now, std::mktime(&asUtc)));
  // The sign is written apart from the digits, hence the absolute values: -12600 seconds gives
  // "-03:30".
  char text[48];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                std::labs(offset) / 3600, std::labs(offset) / 60 % 60);
  return text;
}

}  // namespace ombrilo
