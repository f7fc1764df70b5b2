#pragma once

#include <string>
#include <string_view>

namespace ombrilo {

inline constexpr std::string_view csvHeader = "Timestamp,Latency_ms\n";
inline constexpr std::string_view logDirectory = "log";

/// "ping_<target with every '.' as '_'>_<YYYY_MM_DD>.csv". For Windows, each
/// character that a Windows file name cannot hold (':', '*', '?', '"', '<',
/// '>', '|' and the control characters) becomes '_' as well: NTFS would take
/// a ':' for the start of an alternate data stream.
std::string logFileName(std::string_view target, std::string_view date, bool forWindows);

/// "<HH:MM:SS>,<latency with two decimals>\n"; a failure is written as -1.00.
std::string csvLine(std::string_view timeOfDay, double latency, bool isSuccess);

}  // namespace ombrilo
