#pragma once

#include <chrono>

namespace ombrilo {

/// From this call on, interrupt and termination requests no longer end the
/// process: each only fills a queue with room for one request (a request that
/// finds it full is dropped). Until then they act in the platform's default way.
void subscribeStopRequests();

/// Waits until a stop request is pending or `deadline` has come, whichever is
/// first; a pending request is taken and reported as true. Nothing else wakes it.
bool waitForStopRequest(std::chrono::steady_clock::time_point deadline);

/// Called once the shutdown has finished: a console that is closing, a log-off
/// or a shutdown may now end the process.
void shutdownFinished();

/// Ends the process with status 0 at once, without waiting for a thread that
/// is still held in a write to an output that does not answer.
[[noreturn]] void endWithoutWaiting();

}  // namespace ombrilo
