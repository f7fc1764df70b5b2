#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace ombrilo {

/// Items for an output that may block for as long as it likes (a console
/// that stopped reading, a frozen disk): `push` never waits for it. One thread
/// of the queue's own hands them to the output in order. Beyond `bound`
/// waiting items the oldest one that may be dropped is dropped and counted,
/// and the output hears the count before the next item it gets.
template <class Item>
class OutputQueue {
 public:
  using Clock = std::chrono::steady_clock;

  struct Output {
    std::function<void(const Item&)> write;
    std::function<void(std::size_t count, const Item& next)> dropped;
    std::function<bool(const Item&)> mayDrop;      // nothing: any item may be dropped
    std::function<void(const Item&)> beforeWrite;  // may wait, on the queue's thread
  };

  OutputQueue(Output output, std::size_t bound)
      : output_(std::move(output)), bound_(bound), thread_([this] { writeInOrder(); }) {}

  ~OutputQueue() { close(); }

  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  /// Writes what is still waiting, then ends the thread: only for an output
  /// that answers, since it waits for it.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    itemWaiting_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void push(Item item) {
    pushQuietly(std::move(item));
    wake();
  }

  /// Pushes without waking the queue's thread: the item waits for the next
  /// `wake` or `push`.
  void pushQuietly(Item item) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(item));
    pushed_.fetch_add(1, std::memory_order_relaxed);
    if (waiting_.size() > bound_) dropOldest();
  }

  void wake() { itemWaiting_.notify_one(); }

  /// Waits until everything pushed so far is written, but not past `deadline`.
  bool waitUntilWritten(Clock::time_point deadline) {
    return waitUntilDone(pushed_.load(std::memory_order_relaxed), deadline);
  }

  /// Waits until the first `count` items pushed are written or dropped, but
  /// not past `deadline`.
  bool waitUntilDone(std::size_t count, Clock::time_point deadline) {
    if (done_.load(std::memory_order_acquire) >= count) return true;
    std::unique_lock lock(mutex_);
    ++progressWaiters_;
    const bool done = progress_.wait_until(
        lock, deadline, [&] { return done_.load(std::memory_order_relaxed) >= count; });
    --progressWaiters_;
    return done;
  }

  /// How many items were pushed so far.
  std::size_t pushed() const { return pushed_.load(std::memory_order_relaxed); }

  /// Items pushed and not written: waiting, being written or dropped unsaid.
  std::size_t unwritten() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size() + (writing_ ? 1 : 0) + droppedUnsaid_;
  }

  /// The oldest item not yet written, if one is left.
  std::optional<Item> oldestUnwritten() const {
    const std::lock_guard lock(mutex_);
    if (writing_) return writing_;
    if (!waiting_.empty()) return waiting_.front();
    return std::nullopt;
  }

 private:
  void dropOldest() {
    for (auto item = waiting_.begin(); item != waiting_.end(); ++item) {
      if (!output_.mayDrop || output_.mayDrop(*item)) {
        waiting_.erase(item);
        ++droppedUnsaid_;
        finished(1);
        return;
      }
    }
  }

  // Under the lock.
  void finished(std::size_t count) {
    done_.fetch_add(count, std::memory_order_release);
    if (progressWaiters_ > 0) progress_.notify_all();
  }

  void writeInOrder() {
    std::unique_lock lock(mutex_);
    for (;;) {
      itemWaiting_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      writing_.emplace(std::move(waiting_.front()));
      waiting_.pop_front();
      const std::size_t dropped = std::exchange(droppedUnsaid_, 0);
      lock.unlock();
      // Only this thread changes `writing_`, and only under the lock.
      if (dropped > 0 && output_.dropped) output_.dropped(dropped, *writing_);
      if (output_.beforeWrite) output_.beforeWrite(*writing_);
      output_.write(*writing_);
      lock.lock();
      writing_.reset();
      finished(1);
    }
  }

  const Output output_;
  const std::size_t bound_;
  mutable std::mutex mutex_;
  std::condition_variable itemWaiting_;  // for the queue's thread
  std::condition_variable progress_;     // for those waiting for items to be written
  int progressWaiters_ = 0;
  std::deque<Item> waiting_;
  std::optional<Item> writing_;
  std::size_t droppedUnsaid_ = 0;
  std::atomic<std::size_t> pushed_{0};
  std::atomic<std::size_t> done_{0};  // written or dropped
  bool closing_ = false;
  std::thread thread_;  // last: it starts once everything else is set up
};

}  // namespace ombrilo
