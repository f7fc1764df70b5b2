#include "probe/ping_probe.h"

#include "probe/gbk_to_utf8.h"
#include "probe/ping_command.h"

namespace ombrilo {

PingProbe::PingProbe() : runner_(pingEnvironment()) {}

ProbeOutcome PingProbe::pingOnce(const std::string& targetHost) const {
  const std::optional<PingCommand> command = pingCommand(targetHost);
  if (!command) return {};
  return outcomeFromOutput(runner_.run(command->program, command->arguments));
}

ProbeOutcome outcomeFromOutput(std::string_view rawOutput) {
  const std::optional<double> latency = readPingLatency(GbkToUtf8(rawOutput));
  if (!latency) return {};
  return {true, *latency};
}

}  // namespace ombrilo
