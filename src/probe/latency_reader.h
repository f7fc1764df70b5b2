#pragma once

#include <optional>
#include <string_view>

namespace ombrilo {

/// Windows ping: the leftmost "=" or "<", digits, "ms" ("time=23ms", "time<1ms").
/// Returns the digits read as whole milliseconds; "<1ms" therefore reads as 1.
std::optional<double> readWindowsLatency(std::string_view output);

/// iputils ping: the leftmost "time" followed by "=" or "<", digits with an
/// optional fraction, one blank and "ms" ("time=0.051 ms", "time=23.7 ms").
/// Returns the whole milliseconds Windows would print, at least 1.
std::optional<double> readIputilsLatency(std::string_view output);

}  // namespace ombrilo
