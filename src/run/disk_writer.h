#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "run/disk_writes.h"

namespace ombrilo {

/// The one writer of the log and the route files, beside the probing thread:
/// asking it never waits, whatever the disk does. On Linux it is a process
/// of our own, since a thread held in a write to a frozen file system could
/// not be ended and would keep the monitor from exiting; the writer may
/// outlive the monitor until the disk answers, and then ends. On Windows it
/// is a thread.
class DiskWriter {
 public:
  /// Requests that may wait for a disk that stopped answering: a day of probes.
  static constexpr std::size_t backlog = 28'800;

  /// `awaitDisk`, called before each write, stands in tests for a disk that
  /// is slow to answer; the writer is then a thread on every platform.
  explicit DiskWriter(std::string targetHost, std::function<void()> awaitDisk = nullptr);
  /// Gives the writer no more requests; it ends once it has written those it has.
  ~DiskWriter();
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;

  /// Hands a request over, from any thread, and returns its sequence number.
  /// Beyond `backlog` requests waiting, the oldest is dropped: it is never
  /// answered.
  std::uint64_t send(DiskRequest request);
  /// The sequence number of the last request handed over, 0 before the first.
  std::uint64_t lastSent() const;
  /// Passes waiting requests on as far as the writer takes them now.
  void flush();
  /// The replies that came since the last call, in order, without waiting.
  std::vector<DiskReply> takeReplies();

  /// What the probing thread waits on (a descriptor on Linux, an event on
  /// Windows): readable when replies came; -1 if there is none.
  std::intptr_t repliesHandle() const;
  /// Writable when the writer takes more, while requests wait to be passed
  /// on; -1 otherwise.
  std::intptr_t requestsHandle() const;

 private:
  struct Channel;
  std::unique_ptr<Channel> channel_;
};

}  // namespace ombrilo
