#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ombrilo::report {

/// The program's arguments as UTF-8, without the program name: on Windows
/// from the wide command line, which holds every character, not the ANSI one.
std::vector<std::string> programArguments(int argc, char** argv);

/// Standard output set to take bytes as they are (no "\r" added on Windows).
std::FILE* binaryStandardOutput();

/// Whether we run in a console window of our own, as when started by a
/// double-click in Explorer (it closes the moment we end).
bool startedInOwnConsoleWindow();

/// Waits until Enter is pressed (or the input ends).
void waitForEnter();

}  // namespace ombrilo::report
