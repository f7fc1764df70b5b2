#pragma once

#include <string>
#include <string_view>

namespace ombrilo {

/// UTF-8 to UTF-16 for Windows calls; invalid bytes become U+FFFD.
std::wstring toWide(std::string_view utf8);
/// UTF-16 from Windows calls to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::wstring_view wide);
/// How much of `text` to hand to one console write of at most `limit` units:
/// never the first half of a surrogate pair without its second.
std::size_t consoleChunk(std::wstring_view text, std::size_t limit);
/// The system's message for an error code, without its trailing line break.
std::string systemMessage(unsigned long errorCode);

}  // namespace ombrilo
