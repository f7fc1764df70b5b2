#pragma once

#include <chrono>
#include <cstdint>

namespace ombrilo {

/// From this call on, interrupt and termination requests no longer end the
/// process: each only fills a queue with room for one request (a request that
/// finds it full is dropped). Until then they act in the platform's default way.
void subscribeStopRequests();

/// What else the probing thread waits for: descriptors on Linux, events on
/// Windows (where only `readable` counts); -1 for none.
struct OutputWaits {
  std::intptr_t readable = -1;
  std::intptr_t writable[2] = {-1, -1};
};

enum class Woken { deadline, stopRequest, output };

/// Waits until a stop request is pending, one of `outputs` is ready or
/// `deadline` has come, whichever is first; a pending request is taken.
Woken waitForEvents(std::chrono::steady_clock::time_point deadline, const OutputWaits& outputs);

/// Waits until a stop request is pending or `deadline` has come, whichever is
/// first; a pending request is taken and reported as true. Nothing else wakes it.
inline bool waitForStopRequest(std::chrono::steady_clock::time_point deadline) {
  return waitForEvents(deadline, {}) == Woken::stopRequest;
}

/// Called once the shutdown has finished: a console that is closing, a log-off
/// or a shutdown may now end the process.
void shutdownFinished();

/// Ends the process with status 0 at once, without waiting for a thread that
/// is still held in a write to an output that does not answer.
[[noreturn]] void endWithoutWaiting();

}  // namespace ombrilo
