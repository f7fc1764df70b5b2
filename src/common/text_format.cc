#include "common/text_format.h"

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

}  // namespace ombrilo
