#pragma once

namespace ombrilo {

/// The console control handler that subscribeStopRequests installs: it queues
/// a stop request and, for the closing of the console, log-off and shutdown,
/// blocks until shutdownFinished. Returns whether it handled `event`.
bool handleConsoleEvent(unsigned long event);

}  // namespace ombrilo
