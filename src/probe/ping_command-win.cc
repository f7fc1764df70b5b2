#include "probe/latency_reader.h"
#include "probe/ping_command.h"

namespace ombrilo {

// Windows ping has no "--": a target beginning with "-" would be read as an
// option ("-t" pings forever), so such a target is never passed.
std::optional<PingCommand> pingCommand(const std::string& targetHost) {
  if (targetHost.starts_with('-')) return std::nullopt;
  return PingCommand{"ping", {"-n", "1", "-w", "1500", targetHost}};
}

std::vector<std::string> pingEnvironment() { return {}; }

std::optional<double> readPingLatency(std::string_view output) {
  return readWindowsLatency(output);
}

}  // namespace ombrilo
