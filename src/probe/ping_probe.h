#pragma once

#include <string>

#include "platform/child_process.h"

namespace ombrilo {

/// What one probe found: on success a whole number of milliseconds, else 0.
struct ProbeOutcome {
  bool isSuccess = false;
  double latency = 0;
  std::string address;  // that the output named, if any
};

/// Runs the system's ping utility, once per call.
class PingProbe {
 public:
  PingProbe();

  /// One echo request to `targetHost`. A utility still running at `deadline`
  /// is ended there, and the probe has failed.
  ProbeOutcome pingOnce(const std::string& targetHost,
                        ChildRunner::Clock::time_point deadline) const;

 private:
  ChildRunner runner_;
};

/// Reads a probe's outcome from the utility's raw (GBK) output.
ProbeOutcome outcomeFromOutput(std::string_view rawOutput);

}  // namespace ombrilo
