/*
 * Runs ping once per call and turns its raw output into an outcome. Each piece goes to the latency
 * search as it arrives, while the first 512 bytes are kept aside for finding the address, so
 * memory stays bounded however much is printed.
 */
#include "probe/ping_probe.h"

#include "probe/latency_search.h"
#include "probe/ping_command.h"
#include "probe/pinged_address.h"

namespace ombrilo {

PingProbe::PingProbe() : runner_(pingEnvironment()) {}

ProbeOutcome PingProbe::pingOnce(const std::string& targetHost,
                                 ChildRunner::Clock::time_point deadline) const {
  const std::optional<PingCommand> command = pingCommand(targetHost);
  // The default outcome is a failure without an address; no process is started.
  if (!command) return {};
  LatencySearch search(readPingLatency);
  std::string head;  // where the output names the address
  const ChildEnd end =
      runner_.run(command->program, command->arguments, deadline, [&](std::string_view piece) {
        search.feed(piece);
        if (head.size() < 512) head += piece.substr(0, 512 - head.size());
      });
  const std::optional<double> latency = search.finish();
  // A failing ping still names the address it tried: a host name that moved.
  std::string address = pingedAddress(head).value_or("");
  // A latency counts only if the utility exited by itself: one printed before it was ended at the
  // deadline is still a failure.
  if (end != ChildEnd::exited || !latency) return {false, 0, std::move(address)};
  return {true, *latency, std::move(address)};
}

// Has no process end to check, so a latency alone means success.
ProbeOutcome outcomeFromOutput(std::string_view rawOutput) {
  LatencySearch search(readPingLatency);
  search.feed(rawOutput);
  const std::optional<double> latency = search.finish();
  std::string address = pingedAddress(rawOutput.substr(0, 512)).value_or("");
  if (!latency) return {false, 0, std::move(address)};
  return {true, *latency, std::move(address)};
}

}  // namespace ombrilo
