/*
 * Turns the text of a route trace into numbered hops and answers questions about their addresses.
 * parseRouteHops goes line by line: tokens splits the line, addressIn picks out addresses,
 * unreachableMark reads a router's complaint, and neighbouring lines with the same number are
 * merged. The helpers pass views into the caller's text; what a RouteHop stores is copied.
 * parseIpAddress brings IPv4 and IPv6 to one 16-byte form for sameAddress, while the range tests
 * read the text itself.
 */
#include "report/analyse/route_hops.h"

#include <algorithm>
#include <charconv>

#include "report/read/log_data.h"

namespace ombrilo::report {
namespace {

bool isIpv6(std::string_view text) {
  if (text.find(':') == std::string_view::npos || text.size() > 45) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
           (c >= 'A' && c <= 'F');
  });
}

// The address a token holds, without the brackets or parentheses a tracer
// may put around it; empty if it holds none.
std::string_view addressIn(std::string_view token) {
  while (!token.empty() && (token.front() == '[' || token.front() == '(')) token.remove_prefix(1);
  while (!token.empty() && (token.back() == ']' || token.back() == ')' || token.back() == ',')) {
    token.remove_suffix(1);
  }
  if (parseIpv4(token, '.') || isIpv6(token)) return token;
  return {};
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    out.push_back(line.substr(0, end));
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  return out;
}

}  // namespace

namespace {

// How a tracer line says a router there cannot reach the target: a "!"
// mark after the time, or tracert's words in English or Chinese.
std::string unreachableMark(std::string_view line, const std::vector<std::string_view>& words) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].size() >= 2 && words[i][0] == '!') return std::string(words[i]);
  }
  // The net wording comes first, since "net unreachable" also contains the bare "unreachable" that
  // is read as "host" below.
  if (line.find("net unreachable") != std::string_view::npos ||
      line.find("无法访问目标网") != std::string_view::npos) {
    return "net";
  }
  if (line.find("unreachable") != std::string_view::npos ||
      line.find("无法访问目标主机") != std::string_view::npos) {
    return "host";
  }
  return {};
}

}  // namespace

std::vector<RouteHop> parseRouteHops(std::string_view output) {
  std::vector<RouteHop> hops;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string_view> words = tokens(line);
    if (words.empty()) continue;
    // The hop number: "3" (tracert, traceroute) or "3:" and "3?:" (tracepath).
    std::string_view first = words[0];
    // The colon is outermost, so it goes first: "3?:" becomes "3?" and then "3".
    if (first.ends_with(':')) first.remove_suffix(1);
    if (first.ends_with('?')) first.remove_suffix(1);
    int number = 0;
    const auto [stop, error] = std::from_chars(first.data(), first.data() + first.size(), number);
    if (error != std::errc{} || stop != first.data() + first.size() || number < 1 || number > 255)
      continue;
    if (line.find("[LOCALHOST]") != std::string_view::npos) continue;
    RouteHop hop;
    hop.number = number;
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (const std::string_view address = addressIn(words[i]); !address.empty()) {
        // Several routers can answer for one hop; each address is stored once, so front() is the
        // first one seen.
        if (std::find(hop.addresses.begin(), hop.addresses.end(), address) == hop.addresses.end())
          hop.addresses.emplace_back(address);
      } else if (words[i] == "reached") {
        hop.reached = true;
      }
    }
    // Without an address there is no router to credit the mark to, so a hop with a mark has an
    // address too.
    if (hop.answered()) hop.unreachable = unreachableMark(line, words);
    // Only the hop before is looked at, so the lines of one hop have to follow each other. The
    // first mark found stays.
    if (!hops.empty() && hops.back().number == number) {
      RouteHop& same = hops.back();
      for (std::string& address : hop.addresses) {
        if (std::find(same.addresses.begin(), same.addresses.end(), address) ==
            same.addresses.end())
          same.addresses.push_back(std::move(address));
      }
      if (same.unreachable.empty()) same.unreachable = hop.unreachable;
      same.reached = same.reached || hop.reached;
    } else {
      hops.push_back(std::move(hop));
    }
  }
  return hops;
}

// The pointer is into hops and goes stale when that vector changes or dies.
const RouteHop* hopNumbered(const std::vector<RouteHop>& hops, int number) {
  const auto found = std::find_if(hops.begin(), hops.end(),
                                  [number](const RouteHop& hop) { return hop.number == number; });
  return found == hops.end() ? nullptr : &*found;
}

std::optional<std::array<std::uint8_t, 16>> parseIpAddress(std::string_view text) {
  std::array<std::uint8_t, 16> bytes{};
  if (const auto v4 = parseIpv4(text, '.')) {
    bytes[10] = bytes[11] = 0xFF;
    for (std::size_t i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>((*v4)[i]);
    return bytes;
  }
  // isIpv6 refuses "%", so the zone is cut before it; "fe80::1%eth0" and "fe80::1" give the same
  // bytes.
  if (const std::size_t zone = text.find('%'); zone != std::string_view::npos) {
    text = text.substr(0, zone);
  }
  if (!isIpv6(text)) return std::nullopt;
  // Groups before and after "::", and an IPv4 tail.
  std::vector<std::uint16_t> head, tail;
  bool gap = false;
  std::optional<std::array<int, 4>> v4Tail;
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon > dot) return std::nullopt;
    v4Tail = parseIpv4(text.substr(colon + 1), '.');
    if (!v4Tail) return std::nullopt;
    text = text.substr(0, colon + 1);
    if (text.ends_with("::")) {
      // "::1.2.3.4": the gap is read below.
    } else {
      text.remove_suffix(1);
    }
  }
  if (const std::size_t pair = text.find("::"); pair != std::string_view::npos) {
    gap = true;
    // Searching from pair + 1 lets the matches overlap, so ":::" is refused as well as a second
    // "::".
    if (text.find("::", pair + 1) != std::string_view::npos) return std::nullopt;
  }
  // An empty part is fine, as on either side of a bare "::", but an empty group or a colon at the
  // end is not.
  const auto readGroups = [](std::string_view part, std::vector<std::uint16_t>& groups) {
    while (!part.empty()) {
      const std::size_t colon = part.find(':');
      const std::string_view group = part.substr(0, colon);
      unsigned value = 0;
      const auto [end, error] =
          std::from_chars(group.data(), group.data() + group.size(), value, 16);
      if (group.empty() || group.size() > 4 || error != std::errc{} ||
          end != group.data() + group.size())
        return false;
      groups.push_back(static_cast<std::uint16_t>(value));
      part.remove_prefix(colon == std::string_view::npos ? part.size() : colon + 1);
      if (colon != std::string_view::npos && part.empty()) return false;
    }
    return true;
  };
  if (gap) {
    const std::size_t pair = text.find("::");
    if (!readGroups(text.substr(0, pair), head) || !readGroups(text.substr(pair + 2), tail))
      return std::nullopt;
  } else if (!readGroups(text, head)) {
    return std::nullopt;
  }
  const std::size_t groups = head.size() + tail.size() + (v4Tail ? 2 : 0);
  // Without "::" there must be exactly eight groups; with it at most seven, so that it stands for
  // at least one. This also keeps the writes below inside the 16 bytes.
  if (groups > 8 || (!gap && groups != 8) || (gap && groups == 8)) return std::nullopt;
  std::size_t at = 0;
  for (const std::uint16_t group : head) {
    bytes[at++] = static_cast<std::uint8_t>(group >> 8);
    bytes[at++] = static_cast<std::uint8_t>(group & 0xFF);
  }
  // The tail is set against the end, and the zeros left between are the gap: for "2001:0DB8:3::7"
  // the head fills bytes 0 to 5 and the tail starts at 16 - 2 = 14.
  at = 16 - 2 * tail.size() - (v4Tail ? 4 : 0);
  for (const std::uint16_t group : tail) {
    bytes[at++] = static_cast<std::uint8_t>(group >> 8);
    bytes[at++] = static_cast<std::uint8_t>(group & 0xFF);
  }
  if (v4Tail) {
    for (std::size_t i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>((*v4Tail)[i]);
  }
  return bytes;
}

bool sameAddress(std::string_view a, std::string_view b) {
  const auto x = parseIpAddress(a);
  // x is tested first because two texts that both fail to parse would otherwise compare equal as
  // two empty optionals.
  return x && x == parseIpAddress(b);
}

bool isPrivateAddress(std::string_view address) {
  if (const auto a = parseIpv4(address, '.')) {
    const auto& p = *a;
    return p[0] == 10 || (p[0] == 172 && p[1] >= 16 && p[1] <= 31) ||
           (p[0] == 192 && p[1] == 168) || (p[0] == 169 && p[1] == 254);
  }
  if (!isIpv6(address) || address.size() < 4) return false;
  int first = 0;
  const std::size_t colon = address.find(':');
  // Only the first group decides. In "::1" it is empty, from_chars reports an error, and the
  // answer is no. With the masks below, fd12 & FE00 is FC00 and counts; fec0 & FFC0 is FEC0 and
  // does not.
  const auto [end, error] = std::from_chars(address.data(), address.data() + colon, first, 16);
  // fe80::/10 link-local, fc00::/7 unique local.
  return error == std::errc{} && end == address.data() + colon && colon <= 4 &&
         ((first & 0xFFC0) == 0xFE80 || (first & 0xFE00) == 0xFC00);
}

bool isSharedAddress(std::string_view address) {
  const auto a = parseIpv4(address, '.');
  return a && (*a)[0] == 100 && (*a)[1] >= 64 && (*a)[1] <= 127;
}

}  // namespace ombrilo::report
