#pragma once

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

}  // namespace ombrilo
