// Stop requests arrive through a signalfd and ticks through a timerfd, so no
// signal handler runs at all and the loop wakes only for one or the other.
// The signals stay blocked to the end: requests during the final pause are
// absorbed without ending the process or cutting the pause short.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/stop_requests.h"

namespace ombrilo {
namespace {

int stopSignalFd = -1;
int tickTimerFd = -1;
std::optional<std::chrono::steady_clock::time_point> tickTimerArmedFor;  // until it fires

[[noreturn]] void failed(const char* call) {
  std::fprintf(stderr, "%s: %s\n", call, std::strerror(errno));
  std::exit(1);
}

bool isIgnored(int signalNumber) {
  struct sigaction action {};
  return ::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// SIGHUP stands for the closing of the terminal window, unless we were started
// with it ignored (nohup): then it stays ignored and out of the set, since a
// blocked signal is queued even when ignored.
sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (!isIgnored(SIGHUP)) sigaddset(&signals, SIGHUP);
  return signals;
}

void drainStopSignals() {
  signalfd_siginfo info[16];
  while (::read(stopSignalFd, info, sizeof info) > 0) {
  }
}

}  // namespace

void subscribeStopRequests() {
  const sigset_t signals = stopSignals();
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) failed("sigprocmask");
  // An ignored signal is discarded before the signalfd could see it; a shell
  // starts background jobs with SIGINT ignored, for one.
  for (const int signalNumber : {SIGINT, SIGTERM}) ::signal(signalNumber, SIG_DFL);
  stopSignalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (stopSignalFd < 0) failed("signalfd");
  tickTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tickTimerFd < 0) failed("timerfd_create");
}

Woken waitForEvents(std::chrono::steady_clock::time_point deadline, const OutputWaits& outputs) {
  int timeout = -1;
  if (tickTimerFd >= 0 && deadline != tickTimerArmedFor) {
    tickTimerArmedFor = deadline;
    // steady_clock is CLOCK_MONOTONIC, the timer's clock.
    const auto sinceEpoch = deadline.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    itimerspec due{};
    due.it_value.tv_sec = seconds.count();
    due.it_value.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    if (due.it_value.tv_sec <= 0 && due.it_value.tv_nsec <= 0) due.it_value.tv_nsec = 1;
    if (timerfd_settime(tickTimerFd, TFD_TIMER_ABSTIME, &due, nullptr) != 0)
      failed("timerfd_settime");
  } else if (tickTimerFd < 0) {
    // Not subscribed (tests): the wait's own timeout stands in for the timer.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
  }

  pollfd waits[5] = {{stopSignalFd, POLLIN, 0},
                     {tickTimerFd, POLLIN, 0},
                     {static_cast<int>(outputs.readable), POLLIN, 0},
                     {static_cast<int>(outputs.writable[0]), POLLOUT, 0},
                     {static_cast<int>(outputs.writable[1]), POLLOUT, 0}};
  while (::poll(waits, 5, timeout) < 0) {
    if (errno != EINTR) failed("poll");
  }
  if (waits[0].revents & POLLIN) {
    drainStopSignals();
    return Woken::stopRequest;
  }
  if (waits[1].revents & POLLIN) {
    std::uint64_t expirations;
    (void)!::read(tickTimerFd, &expirations, sizeof expirations);
    tickTimerArmedFor.reset();
    return Woken::deadline;
  }
  for (int i = 2; i < 5; ++i) {
    if (waits[i].revents != 0) return Woken::output;
  }
  return Woken::deadline;
}

void shutdownFinished() {}

void endWithoutWaiting() { ::_exit(0); }

}  // namespace ombrilo
