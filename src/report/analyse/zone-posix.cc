/*
 * Gives the offset from UTC in seconds at one instant, or 0 if the conversion fails.
 */
#include <ctime>

#include "report/analyse/real_timeline.h"

namespace ombrilo::report {

std::int64_t localOffsetAt(std::int64_t utc) {
  const auto time = static_cast<std::time_t>(utc);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

}  // namespace ombrilo::report
