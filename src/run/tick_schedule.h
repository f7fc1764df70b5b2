#pragma once

#include <chrono>

#include "records/log_format.h"

namespace ombrilo {

inline constexpr std::chrono::seconds probeInterval{probeIntervalSeconds};

/// The ticks of a periodic timer on a fixed grid: start + k * period, k >= 1.
/// Ticks are never stored up: a receiver that comes back late finds at most
/// one tick waiting, and the next one keeps to the grid.
class TickSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  TickSchedule(Clock::time_point start, Clock::duration period)
      : start_(start), period_(period), nextTick_(start + period) {}

  /// When the next tick is due; a time in the past means one is waiting now.
  Clock::time_point nextTick() const { return nextTick_; }

  /// Takes the waiting tick at `now`: every grid point up to `now` is used up.
  void takeTick(Clock::time_point now) {
    const auto elapsedPeriods = (now - start_) / period_;
    nextTick_ = start_ + (elapsedPeriods + 1) * period_;
  }

 private:
  Clock::time_point start_;
  Clock::duration period_;
  Clock::time_point nextTick_;
};

}  // namespace ombrilo
