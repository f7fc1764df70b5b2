#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace ombrilo {

/// Lines of this many bytes or more (a carriage return counted, the line feed
/// not) are no answer.
inline constexpr std::size_t maxAnswerBytes = std::size_t{64} * 1024;

/// Reads bytes for as long as `readSome` returns more (0 means the end of
/// input, a negative count an error).
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t capacity)>;

/// One line from `readSome`, without its line feed and a carriage return right
/// before it. An over-long line, an input that ends before any line and a read
/// error all give the empty text. Never holds more than `maxAnswerBytes` bytes.
std::string readAnswerLine(const ByteSource& readSome);

/// Removes Unicode white space (U+0009-000D, U+0020, U+0085, U+00A0, U+1680,
/// U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000) from both ends of
/// UTF-8 text.
std::string_view trimWhiteSpace(std::string_view text);

/// The answer to the prompt: the trimmed line, or `defaultTarget` if empty.
std::string rawTargetFromAnswer(std::string_view line);

}  // namespace ombrilo
