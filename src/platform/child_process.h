#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ombrilo {

/// Runs programs found through the executable search path, with no shell in
/// between, attached to our console and process group, and collects what
/// they write to standard output and standard error in one buffer.
class ChildRunner {
 public:
  /// `environmentOverrides` ("NAME=value") are set for every child, on top of
  /// our own environment; they are prepared once, here.
  explicit ChildRunner(const std::vector<std::string>& environmentOverrides = {});
  ~ChildRunner();
  ChildRunner(const ChildRunner&) = delete;
  ChildRunner& operator=(const ChildRunner&) = delete;

  /// Finds `program`, runs it with `arguments`, reads its output to the end
  /// and waits for it. Returns the output, empty if it could not be started.
  std::string run(const std::string& program, const std::vector<std::string>& arguments) const;

 private:
  struct Environment;
  std::unique_ptr<Environment> environment_;
};

}  // namespace ombrilo
