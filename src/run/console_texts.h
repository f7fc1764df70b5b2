#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrilo {

/// Public DNS resolver watched when the prompt gets an empty answer; reachable
/// from mainland China, where many of our users are.
inline constexpr std::string_view defaultTarget = "223.5.5.5";

std::string bannerText();
std::string promptText();
std::string monitoringHeader(std::string_view targetHost);
std::string passLine(std::string_view timeOfDay, double latency);
std::string failLine(std::string_view timeOfDay);
/// Said when the console reads again after lines had to be dropped for it.
std::string linesNotShownLine(std::size_t count);
/// An error line that a held console's backlog kept once for `count` probes.
std::string sameErrorLine(std::string_view errorLine, std::size_t count);
/// Said at exit when the log's disk still had not answered.
std::string linesNotWrittenLine(std::string_view path, std::size_t count);

}  // namespace ombrilo
