#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "run/console_backlog.h"

namespace ombrilo {

/// The console as the probing thread writes it: `add` never waits. On Linux
/// the probing thread itself writes what the console takes, through a
/// non-blocking descriptor of its own, whenever it waits anyway; a console
/// that is a file (`nohup`, `> console.txt`) can hold a write as the disk
/// does, so its text is handed to the disk writer. On Windows, where a
/// console write cannot be made non-blocking, a thread of its own writes.
class ConsoleOutput {
 public:
  using Clock = std::chrono::steady_clock;
  using HandOver = std::function<void(std::string)>;

  /// Writes to standard output, or (on Linux, in tests) to `fd`; on Linux
  /// text for a console that is a file goes to `toDiskWriter`.
  explicit ConsoleOutput(std::size_t backlog, int fd = 1, HandOver toDiskWriter = nullptr);
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  void add(std::string text, ConsoleBacklog::Kind kind);
  /// Writes what the console takes now.
  void flush();
  /// What to wait on for the console to take more, while text waits for it;
  /// -1 when nothing waits or nobody needs to wait (a thread writes).
  std::intptr_t writableHandle() const;
  /// Waits until everything added is written, but not past `deadline`.
  bool waitUntilWritten(Clock::time_point deadline);

 private:
  struct Device;
  std::unique_ptr<Device> device_;
};

/// On Linux: whether `fd` is a file or a disk, which poll always calls
/// writable though a write to it can wait for the disk.
bool consoleIsAFile(int fd);

}  // namespace ombrilo
