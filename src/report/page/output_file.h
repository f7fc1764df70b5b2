#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::report {

/// Why `outputs` may not be written: one names an input, or two name the
/// same file; empty if they may.
std::string outputConflict(const std::vector<std::filesystem::path>& outputs,
                           const std::vector<std::filesystem::path>& inputs);

/// Writes `content` to `path`: "-" is standard output; a device, FIFO or
/// socket is written in place; a regular file or a new name gets a temporary
/// file beside it that is then renamed over it, so that a failed run leaves
/// the old file as it was. A symbolic link is written through and stays a
/// link. Returns the reason on failure, else an empty text.
std::string writeOutput(const std::filesystem::path& path, std::string_view content);

/// Text handed on a piece at a time, so that it need never be whole in memory.
using TextSink = std::function<void(std::string_view)>;
using TextSource = std::function<void(const TextSink&)>;
/// `writeOutput` of the text that `content` hands on.
std::string writeOutput(const std::filesystem::path& path, const TextSource& content);

/// The output name that means standard output.
inline constexpr std::string_view standardOutputName = "-";

/// A path from UTF-8 text (on Windows not through the ANSI code page).
std::filesystem::path utf8Path(std::string_view text);

/// std::fopen by path, whatever characters the path holds: on Windows not
/// through the ANSI code page, which lacks most of them.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

/// A path as UTF-8, for the page, the JSON and the console.
std::string utf8Text(const std::filesystem::path& path);

/// Opens `path` with the system's handler for it (the default browser for a
/// page); returns the reason on failure, else an empty text.
std::string openWithSystem(const std::filesystem::path& path);

}  // namespace ombrilo::report
