#include "probe/latency_reader.h"
#include "probe/ping_command.h"

namespace ombrilo {

// iputils ping; "--" keeps a target that begins with "-" from being an option.
std::optional<PingCommand> pingCommand(const std::string& targetHost) {
  return PingCommand{"ping", {"-c", "1", "-W", "1.5", "--", targetHost}};
}

// Translated messages would hide the time field ("时间=23.7 毫秒").
std::vector<std::string> pingEnvironment() { return {"LC_ALL=C"}; }

std::optional<double> readPingLatency(std::string_view output) {
  return readIputilsLatency(output);
}

}  // namespace ombrilo
