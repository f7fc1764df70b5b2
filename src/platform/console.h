#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo {

/// The program's arguments as UTF-8, without the program name.
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Writes UTF-8 text to standard output at once, with nothing buffered; on a
/// Windows console it shows correctly whatever the console's code page.
void writeOut(std::string_view utf8);

/// A reader that has gone away (a closed pipe, `| head`) must not end the
/// process: writes to it just fail, and monitoring and logging go on.
void keepRunningWithoutAReader();

/// Reads up to `capacity` bytes of standard input (UTF-8 from a Windows
/// console); returns the count, 0 at the end of input, -1 on an error.
std::ptrdiff_t readIn(char* buffer, std::size_t capacity);

}  // namespace ombrilo
