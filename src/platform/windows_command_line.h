#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrilo {

/// One argument quoted so that the Microsoft C runtime's parser (and
/// CommandLineToArgvW) reads it back exactly, whatever it holds.
std::string quoteWindowsArgument(std::string_view argument);

/// The arguments of a whole command line, without the program name, split
/// the way the Microsoft C runtime and CommandLineToArgvW split them. Ours,
/// so that the monitor need not load SHELL32 (see console-win.cc).
std::vector<std::string> windowsArguments(std::string_view commandLine);

/// A whole command line: `program` (a path, which holds no quotes) and the arguments.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& arguments);

}  // namespace ombrilo
