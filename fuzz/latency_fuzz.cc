// Both latency readers agree with a plain, quadratic reading of their rules.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "probe/latency_reader.h"

namespace {

// An index past the end is simply no digit, so the scans below need no bounds check of their own.
bool digit(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Digits too many for a double turn into infinity, which counts as no reading.
std::optional<double> number(std::string_view digits) {
  const double value = std::strtod(std::string(digits).c_str(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

// Takes the first '=' or '<' with digits and "ms" directly behind it. In "bytes=32 time<1ms" the
// 32 is followed by a space, so the search goes on and returns 1.
std::optional<double> windowsReference(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '=' && s[i] != '<') continue;
    std::size_t end = i + 1;
    while (digit(s, end)) ++end;
    if (end > i + 1 && s.substr(end, 2) == "ms") return number(s.substr(i + 1, end - i - 1));
  }
  return std::nullopt;
}

std::optional<double> iputilsReference(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.substr(i, 4) != "time" || i + 4 >= s.size() || (s[i + 4] != '=' && s[i + 4] != '<'))
      continue;
    const std::size_t start = i + 5;
    std::size_t end = start;
    while (digit(s, end)) ++end;
    if (end == start) continue;
    std::size_t after = end;
    // A fraction is stepped over but never used: "time=12.7 ms" reads as 12, and "time=0.4 ms" as
    // 0, which is then raised to 1.
    if (after < s.size() && s[after] == '.' && digit(s, after + 1)) {
      ++after;
      while (digit(s, after)) ++after;
    }
    if (s.substr(after, 3) != " ms") continue;
    const auto whole = number(s.substr(start, end - start));
    // An overflowing number in an otherwise complete match ends the search; later matches are not
    // tried.
    if (!whole) return std::nullopt;
    return std::max(1.0, *whole);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output(reinterpret_cast<const char*>(data), size);
  if (ombrilo::readWindowsLatency(output) != windowsReference(output)) std::abort();
  if (ombrilo::readIputilsLatency(output) != iputilsReference(output)) std::abort();
  return 0;
}
