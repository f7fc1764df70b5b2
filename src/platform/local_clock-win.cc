#include <windows.h>

#include "common/local_time.h"

namespace ombrilo {

// The local time by the system's own time-zone rules.
LocalTime localNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace ombrilo
