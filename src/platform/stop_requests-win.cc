#include "platform/stop_requests-win.h"

#include <windows.h>

#include "platform/stop_requests.h"

namespace ombrilo {
namespace {

// Auto-reset: a set event is the one pending request, and a wait takes it.
const HANDLE stopRequest = CreateEventW(nullptr, FALSE, FALSE, nullptr);
const HANDLE shutdownDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);

BOOL WINAPI onConsoleEvent(DWORD event) { return handleConsoleEvent(event) ? TRUE : FALSE; }

}  // namespace

bool handleConsoleEvent(unsigned long event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      SetEvent(stopRequest);
      return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning would let Windows end the process before the log file is
      // closed and the report printed.
      SetEvent(stopRequest);
      WaitForSingleObject(shutdownDone, INFINITE);
      return true;
    default:
      return false;
  }
}

void subscribeStopRequests() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

Woken waitForEvents(std::chrono::steady_clock::time_point deadline, const OutputWaits& outputs) {
  const HANDLE events[2] = {stopRequest, reinterpret_cast<HANDLE>(outputs.readable)};
  const DWORD count = outputs.readable == -1 ? 1 : 2;
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // Round up, so that the wait never ends before the deadline.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const DWORD timeout = milliseconds <= 0 ? 0 : static_cast<DWORD>(milliseconds);
    const DWORD woken = WaitForMultipleObjects(count, events, FALSE, timeout);
    if (woken == WAIT_OBJECT_0) return Woken::stopRequest;
    if (woken == WAIT_OBJECT_0 + 1) return Woken::output;
    if (std::chrono::steady_clock::now() >= deadline) return Woken::deadline;
  }
}

void shutdownFinished() { SetEvent(shutdownDone); }

// Not ExitProcess: the DLLs' detach code could wait for a lock that the
// thread held in the write still holds.
void endWithoutWaiting() {
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}

}  // namespace ombrilo
