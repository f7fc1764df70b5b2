#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/append_file.h"

namespace ombrilo {

std::optional<AppendFile> AppendFile::open(const std::string& path, std::string& error) {
  // A name with a NUL byte would silently name a shorter path.
  if (path.find('\0') != std::string::npos) {
    error = "open " + path + ": " + std::strerror(EINVAL);
    return std::nullopt;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = "open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return AppendFile(fd);
}

AppendFile::AppendFile(AppendFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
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

bool AppendFile::append(std::string_view bytes) {
  const int fd = static_cast<int>(handle_);
  ssize_t written;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  if (written > 0) {
    // A full disk or a file size limit let only part of it in: take that part
    // back, so that the file never holds a broken line.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end >= written) (void)!::ftruncate(fd, end - written);
  }
  return false;
}

void keepRunningPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

void createDirectory(const std::string& directory) { ::mkdir(directory.c_str(), 0755); }

std::string pathInDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path.append("/").append(name);
  return path;
}

}  // namespace ombrilo
