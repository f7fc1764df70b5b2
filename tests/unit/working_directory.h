#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace ombrilo {

/// A fresh directory under the system's temporary directory, the working
/// directory while it lives (the log goes to "log" under it).
class WorkingDirectory {
 public:
  WorkingDirectory()
      : path_(std::filesystem::temp_directory_path() /
              ("ombrilo-test-" + std::to_string(std::random_device{}()))),
        previous_(std::filesystem::current_path()) {
    std::filesystem::create_directory(path_);
    std::filesystem::current_path(path_);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace ombrilo
