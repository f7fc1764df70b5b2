// Hops from the output of the three tracers, as they print it, and
// addresses compared as addresses.
#include "report/analyse/route_hops.h"

#include <gtest/gtest.h>

namespace ombrilo::report {
namespace {

// The arguments go into the braces by position, so their order must match RouteHop's own. With the
// defaults a case names just what it tests: hop(3, {}) is a hop that gave no address, reported
// nothing unreachable and was not marked as reached.
RouteHop hop(int number, std::vector<std::string> addresses, std::string unreachable = "",
             bool reached = false) {
  return {number, std::move(addresses), std::move(unreachable), reached};
}

TEST(RouteHops, EachTracersOutput) {
  struct Case {
    const char* name;
    const char* output;
    // In the order printed. A hop that timed out stays in the list with its number and no
    // addresses, so the numbering has no holes.
    std::vector<RouteHop> hops;
  };
  // The tracert wordings, English or Chinese, come out as "host" or "net", while the marks of
  // traceroute and tracepath are kept as printed, "!H" or "!N". Two routers answering at one hop,
  // as at hop 2 of traceroute, give one hop with two addresses. Tracepath prints hop 1 three
  // times, once as "1?:" without an address, and this must come to one hop with one address.
  // Reached is expected just where tracepath prints the word: tracert's last hop has the target's
  // address and still leaves it false.
  const Case cases[] = {
      {"tracert, English",
       "\r\nTracing route to 203.0.113.7 over a maximum of 15 hops\r\n\r\n"
       "  1    <1 ms    <1 ms    <1 ms  198.51.100.1\r\n"
       "  2     9 ms    10 ms     *     100.64.0.1\r\n"
       "  3     *        *        *     Request timed out.\r\n"
       "  4    12 ms    11 ms    12 ms  203.0.113.7\r\n\r\nTrace complete.\r\n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.0.1"}), hop(3, {}), hop(4, {"203.0.113.7"})}},
      {"tracert, Chinese",
       "\n通过最多 15 个跃点跟踪到 203.0.113.7 的路由\n\n"
       "  1     1 ms    <1 毫秒   <1 毫秒 192.168.49.252\n"
       "  2     *        *        *     请求超时。\n"
       "  3    15 ms    14 ms    16 ms  [203.0.113.7]\n\n跟踪完成。\n",
       {hop(1, {"192.168.49.252"}), hop(2, {}), hop(3, {"203.0.113.7"})}},
      {"tracert, a router that says the host is unreachable",
       "  1    <1 ms    <1 ms    <1 ms  192.168.1.1\r\n"
       "  2  192.168.1.1  reports: Destination host unreachable.\r\n",
       {hop(1, {"192.168.1.1"}), hop(2, {"192.168.1.1"}, "host")}},
      {"tracert, Chinese, a host unreachable",
       "  1     1 ms    <1 毫秒   <1 毫秒 192.168.49.252\n"
       "  2  192.168.49.252  报告: 无法访问目标主机。\n",
       {hop(1, {"192.168.49.252"}), hop(2, {"192.168.49.252"}, "host")}},
      {"tracert, Chinese, a network unreachable",
       "  1     1 ms    <1 毫秒   <1 毫秒 192.168.49.252\n"
       "  2  100.64.1.1  报告: 无法访问目标网。\n",
       {hop(1, {"192.168.49.252"}), hop(2, {"100.64.1.1"}, "net")}},
      {"traceroute",
       "traceroute to 203.0.113.7 (203.0.113.7), 15 hops max, 60 byte packets\n"
       " 1  198.51.100.1  0.098 ms\n"
       " 2  100.64.0.1  0.2 ms  100.64.0.9  0.3 ms\n"
       " 3  *\n"
       " 4  198.51.100.77  1.1 ms !H\n"
       " 5  2001:db8::1  0.5 ms\n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.0.1", "100.64.0.9"}), hop(3, {}),
        hop(4, {"198.51.100.77"}, "!H"), hop(5, {"2001:db8::1"})}},
      {"tracepath",
       " 1?: [LOCALHOST]                      pmtu 1500\n"
       " 1:  198.51.100.1                                          0.1ms \n"
       " 1:  198.51.100.1                                          0.1ms \n"
       " 2:  100.64.0.1                                            0.2ms asymm  3\n"
       " 3:  no reply\n"
       " 4:  203.0.113.7                                           0.3ms reached\n"
       "     Resume: pmtu 1500 hops 4 back 3 \n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.0.1"}), hop(3, {}),
        hop(4, {"203.0.113.7"}, "", true)}},
      {"tracepath, a router that says the network is unreachable",
       " 1?: [LOCALHOST]                      pmtu 1500\n"
       " 1:  198.51.100.1                                          0.1ms \n"
       " 2:  100.64.1.1                                            0.2ms !N\n"
       "     Resume: pmtu 1500 \n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.1.1"}, "!N")}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseRouteHops(c.output), c.hops) << c.name;
}

TEST(RouteHops, AddressesComparedAsAddresses) {
  // The third value is not plain text equality. Letter case, leading zeros, a written-out run of
  // zeros, an IPv4 address mapped into IPv6 and a zone such as %eth0 make no difference. Text that
  // is no address equals nothing, not even itself: "1:2:3:4:5:6:7" has seven groups and no "::" to
  // fill the eighth.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"2001:0DB8:3::7", "2001:db8:3::7", true},   {"2001:db8:3:0:0:0:0:7", "2001:db8:3::7", true},
      {"::ffff:203.0.113.7", "203.0.113.7", true}, {"fe80::1%eth0", "fe80::1", true},
      {"203.0.113.7", "203.0.113.70", false},      {"2001:db8::1", "2001:db8::2", false},
      {"2001:db8::1::2", "2001:db8::1::2", false},  // no address at all
      {"example.com", "example.com", false},       {"1:2:3:4:5:6:7", "1:2:3:4:5:6:7", false},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(sameAddress(a, b), same) << a << " " << b;
  EXPECT_TRUE(isPrivateAddress("172.16.0.1"));
  EXPECT_TRUE(isPrivateAddress("fe80::1"));
  EXPECT_FALSE(isPrivateAddress("100.64.0.1"));
  EXPECT_TRUE(isSharedAddress("100.127.0.1"));
  EXPECT_FALSE(isSharedAddress("100.128.0.1"));
}

}  // namespace
}  // namespace ombrilo::report
