#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo {

/// How a child's run ended.
enum class ChildEnd {
  exited,      // it ended by itself before the deadline
  timedOut,    // the deadline came first: it was killed and reaped
  notStarted,  // not found, not allowed, or the system refused
  cancelled,   // asked to stop first: it was killed and reaped
  outputCut,   // it wrote more than it may: it was killed and reaped
};

/// How a child is started.
enum class ChildGroup {
  ours,  // in our process group: a terminal's Ctrl+C reaches it too
  own,   // in a group of its own (on Windows, a new process group): only we end it
};

/// Runs programs found through the executable search path, with no shell in
/// between, attached to our console and process group, and hands what they
/// write to standard output and standard error, in one stream, to a reader.
class ChildRunner {
 public:
  using Clock = std::chrono::steady_clock;
  using OutputReader = std::function<void(std::string_view)>;

  /// `environmentOverrides` ("NAME=value") are set for every child, on top of
  /// our own environment; they are prepared once, here.
  explicit ChildRunner(const std::vector<std::string>& environmentOverrides = {},
                       ChildGroup group = ChildGroup::ours);
  ~ChildRunner();
  ChildRunner(const ChildRunner&) = delete;
  ChildRunner& operator=(const ChildRunner&) = delete;

  /// Finds `program`, runs it with `arguments` and passes its output to
  /// `reader` in pieces: at its exit if it ends within 100 ms, as it arrives
  /// after that. Returns once the child has exited and what it left in the
  /// pipe is read (a grandchild holding the pipe open is not waited for), or
  /// at `deadline`, when the child is killed and reaped;
  /// likewise within 50 ms of `*cancel` turning true. When it exited by
  /// itself, `*exitStatus` (if given) gets its exit status. With an
  /// `outputLimit`, a child that writes more is killed and reaped as soon as
  /// the limit is read: nothing past it is read or handed on.
  ChildEnd run(const std::string& program, const std::vector<std::string>& arguments,
               Clock::time_point deadline, const OutputReader& reader,
               const std::atomic<bool>* cancel = nullptr, int* exitStatus = nullptr,
               std::size_t outputLimit = 0) const;

 private:
  struct Environment;
  std::unique_ptr<Environment> environment_;
  ChildGroup group_;
};

}  // namespace ombrilo
