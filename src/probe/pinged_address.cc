#include "probe/pinged_address.h"

#include <algorithm>

namespace ombrilo {
namespace {

// Digits, dots and colons with hex letters: an IPv4 or IPv6 address as ping
// prints it (checked no further: ping printed it).
bool looksLikeAddress(std::string_view text) {
  if (text.empty() || text.size() > 45) return false;
  const bool ipv6 = text.find(':') != std::string_view::npos;
  return std::all_of(
             text.begin(), text.end(),
             [&](char c) {
               return (c >= '0' && c <= '9') || c == '.' ||
                      (ipv6 && (c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
             }) &&
         (ipv6 || std::count(text.begin(), text.end(), '.') == 3);
}

// The address in brackets on the line after `marker`, or else the word right
// after `marker` when it is one.
std::optional<std::string> afterMarker(std::string_view output, std::string_view marker, char open,
                                       char close) {
  const std::size_t at = output.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view line = output.substr(at + marker.size());
  line = line.substr(0, line.find_first_of("\r\n"));
  // The innermost brackets: iputils prints "PING host(host (2001:db8::7))"
  // for IPv6.
  const std::size_t closing = line.find(close);
  const std::size_t opening =
      closing == std::string_view::npos ? std::string_view::npos : line.rfind(open, closing);
  if (opening != std::string_view::npos) {
    const std::string_view inside = line.substr(opening + 1, closing - opening - 1);
    if (looksLikeAddress(inside)) return std::string(inside);
  }
  const std::string_view word = line.substr(0, line.find(' '));
  if (looksLikeAddress(word)) return std::string(word);
  return std::nullopt;
}

}  // namespace

bool isAddressLiteral(std::string_view text) { return looksLikeAddress(text); }

std::optional<std::string> pingedAddress(std::string_view output) {
  if (auto address = afterMarker(output, "PING ", '(', ')')) return address;
  if (auto address = afterMarker(output, "Pinging ", '[', ']')) return address;
  // "正在 Ping host [a.b.c.d]": in GBK or decoded, " Ping " is the same bytes.
  return afterMarker(output, " Ping ", '[', ']');
}

}  // namespace ombrilo
