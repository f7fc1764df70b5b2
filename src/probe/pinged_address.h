#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrilo {

/// The address that ping's output says it sent to, so that a route trace
/// during an outage needs no fresh name lookup: Linux "PING host (a.b.c.d)",
/// Windows "Pinging host [a.b.c.d]" and its Chinese form "正在 Ping host
/// [a.b.c.d]", or the target itself when ping was given an address. Nothing
/// if the output names none.
std::optional<std::string> pingedAddress(std::string_view output);

/// Whether `text` is written like an IPv4 or IPv6 address.
bool isAddressLiteral(std::string_view text);

}  // namespace ombrilo
