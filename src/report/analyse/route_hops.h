#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrilo::report {

/// One hop of a route trace.
struct RouteHop {
  int number = 0;
  std::vector<std::string> addresses;  // that answered, in order; none: silent
  /// How a router there said the target cannot be reached, as the tracer
  /// marks it: "!H", "!N", "!X", ... (traceroute, tracepath), or "host" and
  /// "net" (tracert's "Destination host unreachable"); empty if it did not.
  std::string unreachable;
  bool reached = false;  // tracepath: the target itself answered here
  bool answered() const { return !addresses.empty(); }
  bool operator==(const RouteHop&) const = default;
};

/// The hops in a tracer's output, decoded to UTF-8: tracert (English or
/// Chinese), `traceroute -n` or `tracepath -n`. Every line that names a
/// router that answered is a hop that answered, its "unreachable" mark kept.
/// Lines that are no hop (headers, "Trace complete.", tracepath's
/// [LOCALHOST] and summary) are left out; a hop on several lines is one hop.
std::vector<RouteHop> parseRouteHops(std::string_view output);

/// The hop with that number, or none if the trace printed none.
const RouteHop* hopNumbered(const std::vector<RouteHop>& hops, int number);

/// An IPv4 or IPv6 address in any spelling ("2001:0DB8:3::7", "::ffff:1.2.3.4",
/// "fe80::1%eth0") as 16 bytes, IPv4 as mapped into IPv6; nothing if it is none.
std::optional<std::array<std::uint8_t, 16>> parseIpAddress(std::string_view text);
/// Whether two texts name the same address, compared as addresses.
bool sameAddress(std::string_view a, std::string_view b);

/// Whether an address is private (RFC 1918, fc00::/7) or link-local: what a
/// target's address says of whose network it is on.
bool isPrivateAddress(std::string_view address);
/// Whether an address is in 100.64.0.0/10, the carriers' shared address space.
bool isSharedAddress(std::string_view address);

}  // namespace ombrilo::report
