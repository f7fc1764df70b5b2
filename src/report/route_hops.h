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

}  // namespace ombrilo::report
