/*
 * Opens files with plain fopen and shows a page by running xdg-open as a child process and waiting
 * for it to exit.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "report/output_file.h"

extern char** environ;

namespace ombrilo::report {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::string openWithSystem(const std::filesystem::path& path) {
  const std::string file = path.string();
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(file.c_str()), nullptr};
  pid_t child = 0;
  // posix_spawnp returns its error code rather than setting errno, so that value goes to strerror.
  const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  if (error != 0) return std::string("xdg-open: ") + std::strerror(error);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "xdg-open could not open it";
  return {};
}

}  // namespace ombrilo::report
