#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::report {

/// Why `outputs` may not be written: one names an input, or two name the
/// same file; empty if they may.
std::string outputConflict(const std::vector<std::filesystem::path>& outputs,
                           const std::vector<std::filesystem::path>& inputs);

/// Writes `content` to a temporary file beside `path`, then renames it over
/// `path`: a failed run leaves the old file as it was. Returns the reason on
/// failure, else an empty text.
std::string replaceFile(const std::filesystem::path& path, std::string_view content);

/// std::fopen by path, whatever characters the path holds: on Windows not
/// through the ANSI code page, which lacks most of them.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

/// A path as UTF-8, for the page, the JSON and the console.
std::string utf8Text(const std::filesystem::path& path);

/// Opens `path` with the system's handler for it (the default browser for a
/// page); returns the reason on failure, else an empty text.
std::string openWithSystem(const std::filesystem::path& path);

}  // namespace ombrilo::report
