#include <ctime>

#include "report/analyse/real_timeline.h"

namespace ombrilo::report {

// The local reading of `utc` read back as if it were UTC: the difference is
// the offset (Windows' tm has no tm_gmtoff).
std::int64_t localOffsetAt(std::int64_t utc) {
  const auto time = static_cast<__time64_t>(utc);
  std::tm local{};
  if (_localtime64_s(&local, &time) != 0) return 0;
  return static_cast<std::int64_t>(_mkgmtime64(&local)) - utc;
}

}  // namespace ombrilo::report
