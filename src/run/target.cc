#include "run/target.h"

#include "run/console_texts.h"

namespace ombrilo {
namespace {

bool isWhiteSpace(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// White space is ASCII or one of a few two- and three-byte sequences, so
// matching the encoded bytes is enough: no other sequence can contain them.
std::size_t whiteSpaceLengthAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const std::size_t left = text.size() - pos;
  if (left >= 1 && byte(0) < 0x80) return isWhiteSpace(byte(0)) ? 1 : 0;
  if (left >= 2 && byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (left >= 3 && (byte(0) == 0xE1 || byte(0) == 0xE2 || byte(0) == 0xE3) &&
      (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80) {
    const char32_t cp = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return isWhiteSpace(cp) ? 3 : 0;
  }
  return 0;
}

// Length of the white space that ends right at `end`, or 0.
std::size_t whiteSpaceLengthBefore(std::string_view text, std::size_t end) {
  for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
    if (whiteSpaceLengthAt(text.substr(0, end), end - length) == length) return length;
  }
  return 0;
}

}  // namespace

std::string readAnswerLine(const ByteSource& readSome) {
  std::string line;
  char buffer[4096];
  for (;;) {
    // Ask for no more than could still belong to an acceptable line.
    const std::size_t room = std::min(sizeof buffer, maxAnswerBytes + 1 - line.size());
    const std::ptrdiff_t count = readSome(buffer, room);
    if (count < 0) return {};
    if (count == 0) break;  // a last line without a line feed still counts
    const std::string_view chunk(buffer, static_cast<std::size_t>(count));
    const std::size_t newline = chunk.find('\n');
    line.append(chunk.substr(0, newline));
    if (line.size() >= maxAnswerBytes) return {};
    if (newline != std::string_view::npos) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string_view trimWhiteSpace(std::string_view text) {
  while (const std::size_t length = text.empty() ? 0 : whiteSpaceLengthAt(text, 0)) {
    text.remove_prefix(length);
  }
  while (const std::size_t length = whiteSpaceLengthBefore(text, text.size())) {
    text.remove_suffix(length);
  }
  return text;
}

std::string rawTargetFromAnswer(std::string_view line) {
  const std::string_view answer = trimWhiteSpace(line);
  return std::string(answer.empty() ? defaultTarget : answer);
}

}  // namespace ombrilo
