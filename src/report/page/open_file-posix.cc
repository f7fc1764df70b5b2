/*
 * Opens, seeks and launches through POSIX calls. The two openers return null on failure and
 * otherwise a stream that the caller must close, while openWithSystem waits for its child to end
 * and returns a text that is empty on success.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "report/page/output_file.h"
#include "report/read/spill_list.h"

extern char** environ;

namespace ombrilo::report {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::FILE* openTemporaryFile() {
  const char* directory = std::getenv("TMPDIR");
  std::string name =
      std::string(directory && *directory ? directory : "/tmp") + "/ombrilo-report-XXXXXX";
  // mkstemp writes the letters it picks over the six X's, so the name has to be a writable buffer.
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  unlink(name.c_str());  // gone once closed, whatever ends the process
  std::FILE* file = fdopen(descriptor, "w+b");
  // The stream owns the descriptor only once fdopen has succeeded.
  if (file == nullptr) close(descriptor);
  return file;
}

bool seekTo(std::FILE* file, std::size_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::string openWithSystem(const std::filesystem::path& path) {
  const std::string file = path.string();
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(file.c_str()), nullptr};
  pid_t child = 0;
  const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (error != 0) return std::string("xdg-open: ") + std::strerror(error);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xdg-open could not open it";
  return {};
}

}  // namespace ombrilo::report
