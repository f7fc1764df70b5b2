#pragma once

#include <string>
#include <string_view>

namespace ombrilo {

inline constexpr std::string_view csvHeader = "Timestamp,Latency_ms\n";
inline constexpr std::string_view logDirectory = "log";

/// "ping_<target with every '.' as '_'>_<YYYY_MM_DD>.csv"
std::string logFileName(std::string_view target, std::string_view date);

/// "<HH:MM:SS>,<latency with two decimals>\n"; a failure is written as -1.00.
std::string csvLine(std::string_view timeOfDay, double latency, bool isSuccess);

}  // namespace ombrilo
