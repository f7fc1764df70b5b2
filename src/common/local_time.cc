#include "common/local_time.h"

#include <cstdio>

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

}  // namespace ombrilo
