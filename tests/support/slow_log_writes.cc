// Preloaded into the monitor: each write to a ".csv" file waits first for
// SLOW_LOG_WRITES_MS, as a slow disk or network share would make it wait.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool isLogFile(int fd) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target);
  return length > 0 && std::string_view(target, static_cast<std::size_t>(length)).ends_with(".csv");
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const auto realWrite = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static const char* const delay = std::getenv("SLOW_LOG_WRITES_MS");
  if (delay != nullptr && isLogFile(fd)) usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
  return realWrite(fd, bytes, count);
}
