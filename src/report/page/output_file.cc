/*
 * Checks that outputs do not collide with inputs or each other, and writes text to its
 * destination. writeOutput picks the way: standard output is only flushed, a regular file or new
 * name goes through replaceFile, and other kinds are written in place. All three ways end in
 * writeTo, and an empty text means success throughout.
 */
#include "report/page/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "report/console_window.h"

namespace ombrilo::report {
namespace fs = std::filesystem;

namespace {

// Makes two spellings of one file compare equal. weakly_canonical also accepts a path whose last
// parts do not exist yet, as a new output's may not; if it fails, the absolute path is compared
// instead.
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
      // equivalent also finds a hard link, whose path differs. If the output does not exist it
      // yields false, and the error is dropped.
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

fs::path utf8Path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

namespace {

std::string writeTo(std::FILE* file, const TextSource& content, bool close) {
  bool written = true;
  int writeError = 0;
  content([&](std::string_view piece) {
    // The source cannot be told to stop, so after a failed write the later pieces are let pass.
    // errno is kept at once, since later calls may change it.
    if (written && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
      written = false;
      writeError = errno;
    }
  });
  // Buffered text may fail only here, for example on a full disk, so the result of the flush or
  // close counts too.
  const bool flushed = close ? std::fclose(file) == 0 : std::fflush(file) == 0;
  if (written && flushed) return {};
  return std::strerror(written ? errno : writeError);
}

std::string replaceFile(const fs::path& path, const TextSource& content) {
  fs::path temporary = path;
  // Beside the target, so that the rename stays within one file system.
  temporary += ".tmp-" + std::to_string(std::random_device{}() % 1000000);
  std::FILE* file = openFile(temporary, "wb");
  if (file == nullptr) return std::strerror(errno);
  std::string failure = writeTo(file, content, true);
  std::error_code error;
  if (!failure.empty()) {
    fs::remove(temporary, error);
    return failure;
  }
  fs::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return error.message();
  }
  return {};
}

}  // namespace

std::string writeOutput(const fs::path& path, std::string_view content) {
  return writeOutput(path, [content](const TextSink& put) { put(content); });
}

std::string writeOutput(const fs::path& path, const TextSource& content) {
  if (path == utf8Path(standardOutputName)) return writeTo(binaryStandardOutput(), content, false);
  std::error_code error;
  // Through a link to what it names, so that the link stays.
  fs::path target = path;
  // Follows one link per turn. A relative link counts from its own directory: /a/link naming b/c
  // leads to /a/b/c. The limit ends a circle of links.
  for (int links = 0; fs::is_symlink(fs::symlink_status(target, error)); ++links) {
    if (links == 40) return "too many levels of symbolic links";
    const fs::path named = fs::read_symlink(target, error);
    if (error) return error.message();
    target = named.is_absolute() ? named : target.parent_path() / named;
  }
  const fs::file_status status = fs::status(target, error);  // "not found" is no error here
  if (!fs::exists(status) || fs::is_regular_file(status)) return replaceFile(target, content);
  if (fs::is_directory(status)) return "is a directory";
  // A rename would put a regular file in place of the device or FIFO, so this one is opened
  // itself.
  std::FILE* file = openFile(target, "wb");
  if (file == nullptr) return std::strerror(errno);
  return writeTo(file, content, true);
}

}  // namespace ombrilo::report
