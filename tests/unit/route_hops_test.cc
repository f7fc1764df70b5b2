// Hops from the output of the three tracers, as they print it.
#include "report/route_hops.h"

#include <gtest/gtest.h>

namespace ombrilo::report {
namespace {

RouteHop hop(int number, std::vector<std::string> addresses, bool unreachable = false,
             bool reached = false) {
  return {number, std::move(addresses), unreachable, reached};
}

TEST(RouteHops, EachTracersOutput) {
  struct Case {
    const char* name;
    const char* output;
    std::vector<RouteHop> hops;
  };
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
      {"traceroute",
       "traceroute to 203.0.113.7 (203.0.113.7), 15 hops max, 60 byte packets\n"
       " 1  198.51.100.1  0.098 ms\n"
       " 2  100.64.0.1  0.2 ms  100.64.0.9  0.3 ms\n"
       " 3  *\n"
       " 4  198.51.100.77  1.1 ms !H\n"
       " 5  2001:db8::1  0.5 ms\n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.0.1", "100.64.0.9"}), hop(3, {}),
        hop(4, {"198.51.100.77"}, true), hop(5, {"2001:db8::1"})}},
      {"tracepath",
       " 1?: [LOCALHOST]                      pmtu 1500\n"
       " 1:  198.51.100.1                                          0.1ms \n"
       " 1:  198.51.100.1                                          0.1ms \n"
       " 2:  100.64.0.1                                            0.2ms asymm  3\n"
       " 3:  no reply\n"
       " 4:  203.0.113.7                                           0.3ms reached\n"
       "     Resume: pmtu 1500 hops 4 back 3 \n",
       {hop(1, {"198.51.100.1"}), hop(2, {"100.64.0.1"}), hop(3, {}),
        hop(4, {"203.0.113.7"}, false, true)}},
      {"tracepath, local link down",
       " 1?: [LOCALHOST]                      pmtu 1500\n"
       " 1:  198.51.100.2                                          0.1ms !H\n"
       "     Too many hops: pmtu 1500\n",
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseRouteHops(c.output), c.hops) << c.name;
}

// The verdicts never go beyond what the trace shows: a silent hop followed by
// answering ones is no break, and 100.64.0.0/10 is the ISP's side.
TEST(RouteHops, SummariesSayOnlyWhatTheTraceShows) {
  struct Case {
    std::vector<RouteHop> hops;
    int lastHop;
    const char* says;
  };
  const Case cases[] = {
      {{hop(1, {}), hop(2, {})}, 0, "not even the first hop"},
      {{hop(1, {"192.168.1.1"}), hop(2, {}), hop(3, {})}, 1, "your own network answered (hop 1"},
      {{hop(1, {"192.168.1.1"}), hop(2, {"100.64.0.1"}), hop(3, {})},
       2,
       "the path reached hop 2 (100.64.0.1) and no further"},
      {{hop(1, {}), hop(2, {"198.51.100.9"}), hop(3, {})}, 2, "the path reached hop 2"},
      {{hop(1, {"192.168.1.1"}), hop(2, {}), hop(3, {"203.0.113.7"})},
       3,
       "the route reached the target's address"},
  };
  for (const Case& c : cases) {
    const RouteSummary summary = summarizeRoute(c.hops, "203.0.113.7");
    EXPECT_EQ(summary.lastHop, c.lastHop) << c.says;
    EXPECT_NE(summary.english.find(c.says), std::string::npos) << summary.english;
    EXPECT_FALSE(summary.chinese.empty());
  }
  EXPECT_TRUE(isPrivateAddress("172.16.0.1"));
  EXPECT_TRUE(isPrivateAddress("fe80::1"));
  EXPECT_FALSE(isPrivateAddress("100.64.0.1"));
  EXPECT_FALSE(isPrivateAddress("2001:db8::1"));
}

}  // namespace
}  // namespace ombrilo::report
