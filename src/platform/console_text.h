#pragma once

#include <string_view>

namespace ombrilo {

enum class StandardStream { output, error };

/// Writes UTF-8 text to standard output or standard error at once, with
/// nothing buffered. On a Windows console it goes as UTF-16, so that Chinese
/// and symbols show correctly whatever the console's code page; to a file or
/// pipe the UTF-8 bytes go as they are, "\n" line ends included. A failed
/// write (nobody reads) is let go.
void writeText(StandardStream stream, std::string_view utf8);

}  // namespace ombrilo
