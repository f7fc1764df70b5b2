#include "common/text_format.h"

#include <charconv>
#include <cstdio>

namespace ombrilo {

std::string fixedDecimals(double value, int decimals) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof buffer)
    return {buffer, buffer + length};
  std::string large(static_cast<std::size_t>(length), '\0');
  std::snprintf(large.data(), large.size() + 1, "%.*f", decimals, value);
  return large;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int decimalNumber(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

}  // namespace ombrilo
