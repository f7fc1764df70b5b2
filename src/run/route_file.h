#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "records/route_log.h"

namespace ombrilo {

/// Appends `text` (one block or note, in one write) to the route file of
/// `targetHost` for the date "YYYY-MM-DD" in "log", beside that day's CSV and
/// opened by the same rules. A failure is told to `print` as the CSV's are.
void appendToRouteFile(const std::string& targetHost, std::string_view isoDate,
                       std::string_view text, const std::function<void(std::string_view)>& print);

}  // namespace ombrilo
