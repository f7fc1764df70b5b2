/*
 * Breaks the current time into local calendar fields with a 1-based month; a failed conversion
 * yields a value-initialised LocalTime.
 */
#include <ctime>

#include "common/local_time.h"

namespace ombrilo {

LocalTime localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  if (localtime_r(&now, &fields) == nullptr) return {};
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace ombrilo
