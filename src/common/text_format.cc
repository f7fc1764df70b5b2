/*
 * Formats and checks small pieces of text without depending on the locale for its digit and UTF-8
 * tests. storableText walks its input one sequence at a time, relying on utf8SequenceLength to
 * tell valid characters from stray bytes.
 */
#include "common/text_format.h"

#include <charconv>
#include <cstdio>

namespace ombrilo {

std::string fixedDecimals(double value, int decimals) {
  char buffer[32];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  // The length leaves out the closing NUL, so at most 31 characters fit here; longer numbers are
  // formatted again into a string of the exact size.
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

// The result stays 0 for empty text and for a number too large for an int.
int decimalNumber(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

std::size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto continuation = [&](std::size_t i) {
    return i < text.size() && (byte(i) & 0xC0) == 0x80;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    // E0 with a second byte below A0 would be overlong, and ED with A0 or more would encode a
    // surrogate.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0)) return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    // F0 90 starts at U+10000, the first character that needs four bytes; F4 90 would go past
    // U+10FFFF.
    if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

std::string storableText(std::string_view text) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0 ||
        (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0)) {
      out += replacement;  // no UTF-8, or a C1 control
      // Only one byte is dropped when the sequence is invalid, so a valid character right behind
      // it is still found.
      text.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    // Longer sequences start at C2 or above, so this matches single bytes only: ESC becomes the
    // four characters "\x1B".
    if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace ombrilo
