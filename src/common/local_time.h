#pragma once

#include <string>

namespace ombrilo {

/// A reading of the local wall clock, in the machine's time zone.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

/// "HH:MM:SS", as result lines and log lines show it.
std::string timeOfDay(const LocalTime& time);

/// "YYYY_MM_DD", as log file names hold it.
std::string dateStamp(const LocalTime& time);
/// "YYYY-MM-DD", as route files hold it.
std::string isoDateOf(const LocalTime& time);

/// Reads the local wall clock now (implemented per platform).
LocalTime localNow();

/// This machine's offset from UTC at `utc` (seconds since 1970), "+08:00".
std::string utcOffsetAt(long long utc);

}  // namespace ombrilo
