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

/// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text);

/// Outside text made safe to store and show: valid UTF-8 with no control
/// character but tab and line feed. Other C0 controls and DEL become "\xHH",
/// bytes that are no UTF-8 and C1 controls become U+FFFD.
std::string storableText(std::string_view text);

}  // namespace ombrilo
