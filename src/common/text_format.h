#pragma once

#include <string>
#include <string_view>

namespace ombrilo {

/// A number with a fixed count of decimals, as printf's "%.*f" writes it.
std::string fixedDecimals(double value, int decimals);

/// Whether `text` is one or more ASCII decimal digits.
bool allDigits(std::string_view text);

/// ASCII decimal digits read as a number (as many as an int holds).
int decimalNumber(std::string_view digits);

}  // namespace ombrilo
