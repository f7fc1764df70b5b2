#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::report {

/// One hop of a route trace.
struct RouteHop {
  int number = 0;
  std::vector<std::string> addresses;  // that answered, in order; none: silent
  bool unreachable = false;  // a router said the destination cannot be reached (!H, !N, ...)
  bool reached = false;      // tracepath: the target itself answered here
  bool answered() const { return !addresses.empty(); }
  bool operator==(const RouteHop&) const = default;
};

/// The hops in a tracer's output, decoded to UTF-8: tracert (English or
/// Chinese), `traceroute -n` or `tracepath -n`. Lines that are no hop
/// (headers, "Trace complete.", tracepath's [LOCALHOST] and summary) are left
/// out; a hop that appears on several lines is one hop.
std::vector<RouteHop> parseRouteHops(std::string_view output);

/// What one trace shows, in plain words that never go beyond it.
struct RouteSummary {
  bool reachedTarget = false;  // the traced address answered
  int lastHop = 0;             // the last hop that answered; 0: none did
  std::string lastAddress;     // its (first) address
  int firstSilentHop = 0;      // the first hop without an answer; 0: none
  std::string english, chinese;
};
RouteSummary summarizeRoute(const std::vector<RouteHop>& hops, std::string_view tracedAddress);

/// Whether an address is on the user's side of the ISP: private (RFC 1918)
/// or link-local. 100.64.0.0/10 (carrier-grade NAT) is the ISP's side.
bool isPrivateAddress(std::string_view address);

}  // namespace ombrilo::report
