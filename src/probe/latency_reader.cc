/*
 * Finds the first latency in ping output by scanning for a marker, measuring the digit run after
 * it and checking the unit. A candidate that lacks digits or the unit is passed over and the scan
 * goes on. Both readers parse only the whole digits, through the same helper.
 */
#include "probe/latency_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ombrilo {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsFrom(std::string_view text, std::size_t pos) {
  std::size_t end = pos;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - pos;
}

// A number too long for a double is no time the utility could have measured.
std::optional<double> parseWholeNumber(std::string_view digits) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Each digit is scanned at most once, from the sign right before its run,
// so the search stays linear on any output.
std::optional<double> readWindowsLatency(std::string_view output) {
  for (std::size_t pos = output.find_first_of("=<"); pos != std::string_view::npos;
       pos = output.find_first_of("=<", pos + 1)) {
    const std::size_t digits = digitsFrom(output, pos + 1);
    if (digits == 0) continue;
    const std::size_t after = pos + 1 + digits;
    // In "time=23ms" the sign is at 4 and the digits end at 7, where "ms" confirms 23. A number
    // that overflows ends the search with nothing.
    if (output.substr(after, 2) == "ms") return parseWholeNumber(output.substr(pos + 1, digits));
    // Steps to the last digit, so that the next search starts right after the run.
    pos = after - 1;
  }
  return std::nullopt;
}

std::optional<double> readIputilsLatency(std::string_view output) {
  constexpr std::string_view keyword = "time";
  for (std::size_t pos = output.find(keyword); pos != std::string_view::npos;
       pos = output.find(keyword, pos + 1)) {
    std::size_t cursor = pos + keyword.size();
    if (cursor >= output.size() || (output[cursor] != '=' && output[cursor] != '<')) continue;
    const std::size_t wholeStart = ++cursor;
    const std::size_t wholeDigits = digitsFrom(output, wholeStart);
    if (wholeDigits == 0) continue;
    cursor += wholeDigits;
    // A dot counts as a fraction only if a digit follows; the fraction is skipped, not parsed.
    if (cursor + 1 < output.size() && output[cursor] == '.' && isDigit(output[cursor + 1])) {
      cursor += 1 + digitsFrom(output, cursor + 1);
    }
    if (output.substr(cursor, 3) != " ms") continue;
    const auto whole = parseWholeNumber(output.substr(wholeStart, wholeDigits));
    if (!whole) return std::nullopt;
    // "time=23.7 ms" gives 23, while "time=0.051 ms" has the whole part 0 and is raised to 1.
    return std::max(1.0, *whole);
  }
  return std::nullopt;
}

}  // namespace ombrilo
