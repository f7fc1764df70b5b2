#pragma once

#include <string>
#include <string_view>

namespace ombrilo {

/// Decodes Windows code page 936 (GBK) into UTF-8. Malformed input never fails:
/// a pair that stands for no character becomes one U+FFFD, and so does each byte
/// that cannot start or complete a character (0xFF, a lead byte before a bad
/// trail byte or the end of input); decoding resumes right after such a byte.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace ombrilo
