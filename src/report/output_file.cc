/*
 * Checks that output paths clash neither with the inputs nor with each other, and replaces a
 * file's content by way of a temporary file and a rename.
 */
#include "report/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace ombrilo::report {
namespace fs = std::filesystem;

namespace {

// Resolves links in the part of the path that exists, so an output not yet created can still be
// compared. If resolving fails, the absolute path is used.
fs::path comparable(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  fs::path resolved = fs::weakly_canonical(absolute, error);
  return (error ? absolute : resolved).lexically_normal();
}

}  // namespace

std::string outputConflict(const std::vector<fs::path>& outputs,
                           const std::vector<fs::path>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const fs::path output = comparable(outputs[i]);
    for (const fs::path& input : inputs) {
      std::error_code error;
      // The path comparison works for missing files too; equivalent adds files that exist under
      // two unlike names, such as hard links.
      if (output == comparable(input) || fs::equivalent(outputs[i], input, error)) {
        return utf8Text(outputs[i]) + " is one of the log files read; it would be overwritten";
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (output == comparable(outputs[j])) {
        return "--out and --json both name " + utf8Text(outputs[i]);
      }
    }
  }
  return {};
}

std::string utf8Text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string replaceFile(const fs::path& path, std::string_view content) {
  fs::path temporary = path;
  // Adding to the file name keeps the temporary file in the same directory, so the rename need not
  // cross file systems.
  temporary += ".tmp-" + std::to_string(std::random_device{}() % 1000000);
  std::FILE* file = openFile(temporary, "wb");
  if (file == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose may change errno, so the reason for a failed write is saved first.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (!written || !closed) {
    fs::remove(temporary, error);
    return std::strerror(written ? errno : writeError);
  }
  fs::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return error.message();
  }
  return {};
}

}  // namespace ombrilo::report
