// The writer is a thread: a process ending with TerminateProcess does not
// wait for a thread held in a write.
#include <windows.h>

#include <condition_variable>
#include <thread>

#include "run/disk_writer.h"

namespace ombrilo {

// What the callers and the writer thread share. The mutex guards the queue, the replies, both
// flags and lastSequence.
struct DiskWriter::Channel {
  std::mutex mutex;
  std::condition_variable requestWaiting;
  std::deque<DiskRequest> waiting;
  bool writing = false;
  bool closing = false;
  std::vector<DiskReply> replies;
  std::uint64_t lastSequence = 0;
  // An auto-reset event: a satisfied wait clears it, and several replies may share one signal, so
  // takeReplies has to take them all.
  HANDLE replied = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread thread;

  void writeInOrder(const std::string& targetHost, const std::function<void()>& awaitDisk) {
    DiskWrites writes(targetHost);
    std::unique_lock lock(mutex);
    for (;;) {
      requestWaiting.wait(lock, [&] { return closing || !waiting.empty(); });
      // closing alone does not end the thread: requests still waiting are written first.
      if (waiting.empty()) return;
      const DiskRequest request = std::move(waiting.front());
      waiting.pop_front();
      // Set before the lock is released: the request has already left the queue, and the
      // destructor would otherwise take a thread held in a write for an idle one and join it.
      writing = true;
      lock.unlock();
      if (awaitDisk) awaitDisk();
      DiskReply reply = writes.write(request);
      lock.lock();
      writing = false;
      replies.push_back(std::move(reply));
      SetEvent(replied);
    }
  }
};

DiskWriter::DiskWriter(std::string targetHost, std::function<void()> awaitDisk)
    : channel_(std::make_unique<Channel>()) {
  // The thread gets the channel's address and its own targetHost and awaitDisk, nothing of the
  // DiskWriter, because it may outlive it.
  channel_->thread = std::thread(
      [channel = channel_.get(), targetHost = std::move(targetHost),
       awaitDisk = std::move(awaitDisk)] { channel->writeInOrder(targetHost, awaitDisk); });
}

DiskWriter::~DiskWriter() {
  bool answered;
  {
    const std::lock_guard lock(channel_->mutex);
    channel_->closing = true;
    answered = channel_->waiting.empty() && !channel_->writing;
  }
  channel_->requestWaiting.notify_one();
  // A writer held by the disk is left to the end of the process.
  if (answered) {
    channel_->thread.join();
    CloseHandle(channel_->replied);
  } else {
    // The detached thread still uses the mutex, the queue and the event, so the channel is
    // released from its owner and never freed.
    channel_->thread.detach();
    (void)channel_.release();
  }
}

std::uint64_t DiskWriter::send(DiskRequest request) {
  std::uint64_t sequence;
  {
    const std::lock_guard lock(channel_->mutex);
    // Numbers start at 1 and are used up even by requests dropped later, so replies can skip some.
    // The request being written has left the queue and does not count towards backlog.
    sequence = request.sequence = ++channel_->lastSequence;
    channel_->waiting.push_back(std::move(request));
    if (channel_->waiting.size() > backlog) channel_->waiting.pop_front();
  }
  channel_->requestWaiting.notify_one();
  return sequence;
}

std::uint64_t DiskWriter::lastSent() const {
  const std::lock_guard lock(channel_->mutex);
  return channel_->lastSequence;
}

// Nothing to pass on: send wakes the thread, which takes requests from the queue itself.
void DiskWriter::flush() {}

std::vector<DiskReply> DiskWriter::takeReplies() {
  const std::lock_guard lock(channel_->mutex);
  return std::exchange(channel_->replies, {});
}

std::intptr_t DiskWriter::repliesHandle() const {
  return reinterpret_cast<std::intptr_t>(channel_->replied);
}

std::intptr_t DiskWriter::requestsHandle() const { return -1; }

}  // namespace ombrilo
