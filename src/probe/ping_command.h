#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo {

/// How this platform's ping utility is asked for one echo request with a
/// 1500 ms reply timeout, and how its reply is read.
struct PingCommand {
  std::string program;
  std::vector<std::string> arguments;
};

/// The command for `targetHost`, or nothing if the target cannot be passed
/// safely (the probe then fails as if the utility were missing).
std::optional<PingCommand> pingCommand(const std::string& targetHost);

/// Variables set for the utility only, e.g. to keep its output untranslated.
std::vector<std::string> pingEnvironment();

/// Reads the latency from the utility's output, already decoded to UTF-8.
std::optional<double> readPingLatency(std::string_view output);

}  // namespace ombrilo
