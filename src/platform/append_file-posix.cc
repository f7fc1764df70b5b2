/*
 * Keeps one descriptor per log file and appends to it with single write calls, undoing a write
 * that only partly succeeded. Opening checks the descriptor itself, not the path, so what was
 * checked is what gets written. A handle of -1 marks an object that owns nothing, which is how
 * moves and close avoid closing a descriptor twice. Callers are expected to hold the lock from
 * looking at the file's end until the append is done.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/append_file.h"

namespace ombrilo {

namespace {

// O_NONBLOCK keeps a FIFO from stalling the open, and O_NOFOLLOW makes a symbolic link as the last
// path component fail. A signal arriving meanwhile only causes another try.
int openWithoutBlocking(const std::string& path, int access) {
  int fd;
  do {
    fd = ::open(path.c_str(), access | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::optional<AppendFile> AppendFile::open(const std::string& path, std::string& error) {
  // A name with a NUL byte would silently name a shorter path.
  if (path.find('\0') != std::string::npos) {
    error = "open " + path + ": " + std::strerror(EINVAL);
    return std::nullopt;
  }
  // Read access only to see whether the last line was finished.
  int fd = openWithoutBlocking(path, O_RDWR);
  // A file we may write but not read is still usable; endsWithNewline then cannot read it and
  // answers true.
  if (fd < 0 && errno == EACCES) fd = openWithoutBlocking(path, O_WRONLY);
  if (fd < 0) {
    error = "open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "open " + path + ": not a regular file";
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // O_NONBLOCK was for the open alone
  return AppendFile(fd);
}

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far must be closed before it is overwritten, or it would leak.
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

AppendFile::~AppendFile() { close(); }

void AppendFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::optional<std::uint64_t> AppendFile::size() const {
  struct stat info {};
  if (fstat(static_cast<int>(handle_), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

bool AppendFile::endsWithNewline(std::uint64_t size) const {
  if (size == 0) return true;
  char last;
  // pread leaves the file offset alone. A failed read counts as a finished line.
  if (::pread(static_cast<int>(handle_), &last, 1, static_cast<off_t>(size - 1)) != 1) return true;
  return last == '\n';
}

bool AppendFile::isAt(const std::string& path) const {
  struct stat open {};
  struct stat named {};
  // lstat looks at the link itself, so a symbolic link put in the file's place does not count as
  // this file. Only a missing path proves the file gone; other errors answer true.
  if (::lstat(path.c_str(), &named) != 0) return errno != ENOENT && errno != ENOTDIR;
  return ::fstat(static_cast<int>(handle_), &open) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

void AppendFile::lock() {
  // Only an interrupted wait is repeated; after any other failure the caller goes on without the
  // lock.
  while (::flock(static_cast<int>(handle_), LOCK_EX) != 0 && errno == EINTR) {
  }
}

void AppendFile::unlock() { ::flock(static_cast<int>(handle_), LOCK_UN); }

namespace {

ssize_t writeOnce(int fd, std::string_view bytes) {
  ssize_t written;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written;
}

}  // namespace

bool AppendFile::append(std::string_view bytes, std::string& error) {
  const int fd = static_cast<int>(handle_);
  ssize_t written = writeOnce(fd, bytes);
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  // Meaningful only if the write failed outright; after a short write it is replaced below.
  int reason = errno;
  if (written >= 0) {
    // A short write says no more than that: the rest tells why (ENOSPC, EFBIG).
    const ssize_t rest = writeOnce(fd, bytes.substr(static_cast<std::size_t>(written)));
    if (rest >= 0 && written + rest == static_cast<ssize_t>(bytes.size())) return true;
    // A second short write sets no errno, so a full disk is reported.
    reason = rest < 0 ? errno : ENOSPC;
    written += rest > 0 ? rest : 0;
  }
  if (written > 0) {
    // Only part of the line got in: take that part back, so that the file
    // never holds a broken line.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // With 30 bytes of a line added to a 1000-byte file, the end is 1030 and the cut goes back to
    // 1000. This relies on our bytes being the last ones, so other writers must be waiting on the
    // lock.
    if (end >= written) (void)!::ftruncate(fd, end - written);
  }
  error = std::strerror(reason);
  return false;
}

// By default this signal ends the process; once it is ignored, write fails with EFBIG and append
// reports that.
void keepRunningPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

void createDirectory(const std::string& directory) { ::mkdir(directory.c_str(), 0755); }

bool fileNamesFollowWindowsRules() { return false; }

std::string pathInDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path.append("/").append(name);
  return path;
}

}  // namespace ombrilo
