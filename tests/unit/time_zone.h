#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace ombrilo {

/// Sets TZ while it lives (POSIX rules, so no zone database is needed):
/// "UTC0", "CST-8" (Shanghai), "CET-1CEST,M3.5.0,M10.5.0/3" (Berlin),
/// "EST5EDT,M3.2.0,M11.1.0" (New York).
class TimeZone {
 public:
  explicit TimeZone(const char* rules) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", rules, 1);
    tzset();
  }
  ~TimeZone() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

inline constexpr const char* berlinRules = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* newYorkRules = "EST5EDT,M3.2.0,M11.1.0";
inline constexpr const char* shanghaiRules = "CST-8";

}  // namespace ombrilo
