#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrilo {

/// A regular file opened for appending: every write lands at its end, even
/// when other processes append to it too. It is never inherited by child
/// processes.
class AppendFile {
 public:
  /// Opens `path`, creating the file if it is missing. A symbolic link, a
  /// FIFO, a device or a directory there is refused without blocking. On
  /// failure returns nothing and sets `error` to a message naming the path
  /// and the reason.
  static std::optional<AppendFile> open(const std::string& path, std::string& error);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  /// The current size, or nothing if it cannot be determined.
  std::optional<std::uint64_t> size() const;
  /// Whether the last byte of the file, `size` bytes long, is a line feed;
  /// true for an empty file and when it cannot be read.
  bool endsWithNewline(std::uint64_t size) const;
  /// Whether `path` still names this file (it was not deleted, renamed or
  /// replaced since it was opened). A path that cannot be checked (its
  /// directory lost its permissions) counts as still naming it, so that the
  /// lines go on into the file that is open.
  bool isAt(const std::string& path) const;
  /// Writes `bytes` in one system call; on failure, or when it fell short,
  /// nothing of them stays in the file and `error` holds the reason.
  bool append(std::string_view bytes, std::string& error);

  /// Holds the file's advisory lock, which every monitor takes before it
  /// looks at the file's end and writes: two monitors of one target then
  /// never both write a header. A lock that cannot be had is done without.
  class Lock {
   public:
    explicit Lock(AppendFile& file) : file_(file) { file_.lock(); }
    ~Lock() { file_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    AppendFile& file_;
  };

 private:
  void lock();
  void unlock();
  explicit AppendFile(std::intptr_t handle) : handle_(handle) {}
  void close();

  std::intptr_t handle_;
};

/// A write beyond a file size limit must fail like any other write instead of
/// ending the process.
void keepRunningPastFileSizeLimit();

/// Creates `directory` (one level, with the platform's default rights); a
/// failure is ignored, since the open that follows reports it.
void createDirectory(const std::string& directory);

/// Joins a directory and a file name with the platform's separator.
std::string pathInDirectory(std::string_view directory, std::string_view name);

/// Whether file names here follow Windows' rules (no ':', '*', '?', ...).
bool fileNamesFollowWindowsRules();

}  // namespace ombrilo
