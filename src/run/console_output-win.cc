// A console write cannot be made non-blocking on Windows (a QuickEdit
// selection holds it): one thread of its own writes, from the backlog.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/console.h"
#include "run/console_output.h"

namespace ombrilo {

struct ConsoleOutput::Device {
  std::mutex mutex;
  std::condition_variable changed;
  ConsoleBacklog lines;
  bool writing = false;
  bool closing = false;
  std::thread thread;

  explicit Device(std::size_t backlog) : lines(backlog), thread([this] { writeInOrder(); }) {}

  void writeInOrder() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return closing || !lines.empty(); });
      if (lines.empty()) return;
      const std::string text = lines.takeNext();
      writing = true;
      lock.unlock();
      writeOut(text);
      lock.lock();
      writing = false;
      changed.notify_all();
    }
  }
};

ConsoleOutput::ConsoleOutput(std::size_t backlog, int, HandOver)
    : device_(std::make_unique<Device>(backlog)) {}

ConsoleOutput::~ConsoleOutput() {
  {
    const std::lock_guard lock(device_->mutex);
    device_->closing = true;
  }
  device_->changed.notify_all();
  // Only reached when the console took everything; otherwise the process
  // ends without waiting.
  device_->thread.join();
}

void ConsoleOutput::add(std::string text, ConsoleBacklog::Kind kind) {
  {
    const std::lock_guard lock(device_->mutex);
    device_->lines.add(std::move(text), kind);
  }
  device_->changed.notify_all();
}

void ConsoleOutput::flush() {}

std::intptr_t ConsoleOutput::writableHandle() const { return -1; }

bool ConsoleOutput::waitUntilWritten(Clock::time_point deadline) {
  std::unique_lock lock(device_->mutex);
  return device_->changed.wait_until(lock, deadline,
                                     [&] { return !device_->writing && device_->lines.empty(); });
}

}  // namespace ombrilo
