#include "probe/ping_probe.h"

#include "probe/latency_search.h"
#include "probe/ping_command.h"

namespace ombrilo {

PingProbe::PingProbe() : runner_(pingEnvironment()) {}

ProbeOutcome PingProbe::pingOnce(const std::string& targetHost,
                                 ChildRunner::Clock::time_point deadline) const {
  const std::optional<PingCommand> command = pingCommand(targetHost);
  if (!command) return {};
  LatencySearch search(readPingLatency);
  const ChildEnd end = runner_.run(command->program, command->arguments, deadline,
                                   [&search](std::string_view piece) { search.feed(piece); });
  const std::optional<double> latency = search.finish();
  if (end != ChildEnd::exited || !latency) return {};
  return {true, *latency};
}

ProbeOutcome outcomeFromOutput(std::string_view rawOutput) {
  LatencySearch search(readPingLatency);
  search.feed(rawOutput);
  const std::optional<double> latency = search.finish();
  if (!latency) return {};
  return {true, *latency};
}

}  // namespace ombrilo
