/*
 * Reads the text a route tracer printed and says in words how far the route got. parseRouteHops
 * splits the output into lines and words, keeps the lines that start with a hop number, and
 * gathers the addresses and flags found on them. summarizeRoute then walks those hops in order for
 * the last one that answered, the first silent one and the target, and picks an English and a
 * Chinese sentence. Which sentence fits depends partly on isPrivateAddress, which tells the user's
 * own network from what lies beyond.
 */
#include "report/route_hops.h"

#include <algorithm>
#include <charconv>

#include "report/log_data.h"

namespace ombrilo::report {
namespace {

// A test of shape, not a full parse: a colon must be present, and only hex digits, colons and dots
// may occur. The longest written form, with an IPv4 tail, has 45 characters.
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
  // The result is a view into the token, so it lives no longer than the tracer's output;
  // parseRouteHops copies it into the hop.
  if (parseIpv4(token, '.') || isIpv6(token)) return token;
  return {};
}

// Splits at runs of spaces and tabs, so no word is ever empty; the words are views into the line.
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
    // The colon goes before the question mark because "3?:" ends in the colon.
    if (first.ends_with(':')) first.remove_suffix(1);
    if (first.ends_with('?')) first.remove_suffix(1);
    int number = 0;
    // The whole word must be a number, which drops headers and closing lines that begin with text.
    // A hop limit is one byte in the packet, hence at most 255.
    const auto [stop, error] = std::from_chars(first.data(), first.data() + first.size(), number);
    if (error != std::errc{} || stop != first.data() + first.size() || number < 1 || number > 255)
      continue;
    // This line carries a valid hop number, so the number test alone would let it through.
    if (line.find("[LOCALHOST]") != std::string_view::npos) continue;
    // Looks at the untouched word, as the colon is already gone from `first`.
    const bool tracepath = words[0].ends_with(':');
    RouteHop hop;
    hop.number = number;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string_view word = words[i];
      if (const std::string_view address = addressIn(word); !address.empty()) {
        // The probes of one hop can be answered by different routers. Each address is kept once,
        // in order of appearance, and the first one later stands for the hop.
        if (std::find(hop.addresses.begin(), hop.addresses.end(), address) == hop.addresses.end())
          hop.addresses.emplace_back(address);
      } else if (word.size() >= 2 && word[0] == '!') {
        hop.unreachable = true;
      } else if (word == "reached") {
        hop.reached = true;
      }
    }
    // tracepath prints its own address with !H when the local link is down:
    // that is no hop.
    if (tracepath && hop.unreachable) continue;
    // Only neighbouring lines are merged. Two lines "3:" with different addresses give one hop 3
    // holding both, and a further line without an address takes nothing away.
    if (!hops.empty() && hops.back().number == number) {
      RouteHop& same = hops.back();
      for (std::string& address : hop.addresses) {
        if (std::find(same.addresses.begin(), same.addresses.end(), address) ==
            same.addresses.end())
          same.addresses.push_back(std::move(address));
      }
      same.unreachable = same.unreachable || hop.unreachable;
      same.reached = same.reached || hop.reached;
    } else {
      hops.push_back(std::move(hop));
    }
  }
  return hops;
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
  // Reads the first group as hex; isIpv6 has already made sure there is a colon. An address
  // starting with "::" has an empty first group, which fails to parse and so is not private.
  const auto [end, error] = std::from_chars(address.data(), address.data() + colon, first, 16);
  // fe80::/10 link-local, fc00::/7 unique local.
  return error == std::errc{} && end == address.data() + colon && colon <= 4 &&
         ((first & 0xFFC0) == 0xFE80 || (first & 0xFE00) == 0xFC00);
}

RouteSummary summarizeRoute(const std::vector<RouteHop>& hops, std::string_view tracedAddress) {
  RouteSummary s;
  for (const RouteHop& hop : hops) {
    if (!hop.answered()) {
      // Hop numbers start at 1, so 0 can mean that none was silent. With hops 1 and 3 answering
      // and 2 silent, firstSilentHop is 2 while lastHop is 3.
      if (s.firstSilentHop == 0) s.firstSilentHop = hop.number;
      continue;
    }
    s.lastHop = hop.number;
    s.lastAddress = hop.addresses.front();
    // The address is compared as text, so tracedAddress must be spelled the way the tracer prints
    // it, unless the hop is marked as reached.
    if (hop.reached ||
        std::find(hop.addresses.begin(), hop.addresses.end(), tracedAddress) != hop.addresses.end())
      s.reachedTarget = true;
  }
  const std::string hop = std::to_string(s.lastHop);
  // Tested first because a target inside the user's own network is private too, and would
  // otherwise be reported as a break past the router.
  if (s.reachedTarget) {
    s.english = "the route reached the target's address";
    s.chinese = "路由到达了目标地址";
  } else if (s.lastHop == 0) {
    // Also the answer for an empty list of hops. It has to precede the cases below, which quote
    // lastHop and lastAddress.
    s.english =
        "not even the first hop (normally your router) answered: the fault was most likely on your "
        "side: Wi-Fi, cable or router";
    s.chinese = "连第一跳（通常是你的路由器）都没有应答：故障很可能在你这一侧：Wi-Fi、网线或路由器";
  } else if (isPrivateAddress(s.lastAddress)) {
    s.english = "your own network answered (hop " + hop + ", " + s.lastAddress +
                ") and nothing beyond it did: the break was past your router";
    s.chinese = "你自己的网络有应答（第 " + hop + " 跳，" + s.lastAddress +
                "），其后都没有应答：中断发生在路由器之外";
  } else {
    // The last answer came from outside the private ranges, so the text names the hop without
    // saying whose side it is on.
    s.english = "the path reached hop " + hop + " (" + s.lastAddress +
                ") and no further: the break lay beyond it";
    s.chinese = "路由到达第 " + hop + " 跳（" + s.lastAddress + "）后再无应答：中断发生在其之后";
  }
  return s;
}

}  // namespace ombrilo::report
