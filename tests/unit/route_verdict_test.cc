// What an outage trace says, compared with the day's baseline: only what
// the traces show, in whole English and whole Chinese sentences.
#include "report/analyse/route_verdict.h"

#include <gtest/gtest.h>

namespace ombrilo::report {
namespace {

// Builds the outage block and the baseline block alike, which is why the baseline's hops are said
// to have answered "at 08:00". A case passes its own address when the target is typed unlike the
// hop's: 2001:0DB8:3::7 must match 2001:db8:3::7, so addresses are compared by value and not as
// text.
RouteBlock block(const char* output, TraceEnd end = TraceEnd::finished, int exitStatus = 0,
                 const char* address = "203.0.113.7") {
  RouteBlock b;
  b.date = "2026-12-14";
  b.time = "08:00:00";
  b.address = address;
  b.output = output;
  b.end = end;
  b.exitStatus = exitStatus;
  // A tracer that never started leaves a reason in place of output; the verdict is expected to
  // turn it into advice to install traceroute.
  if (end == TraceEnd::notStarted) {
    b.notStarted =
        "neither traceroute (package traceroute) nor tracepath (package iputils-tracepath) was "
        "found";
  }
  return b;
}

// Hop lines without an answer, both ends included: silentFrom(3, 4) gives " 3  *\n 4  *\n".
std::string silentFrom(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += " " + std::to_string(n) + "  *\n";
  return text;
}

TEST(RouteVerdict, OnlyWhatTheTracesShow) {
  // The usual baseline: a private address, a shared one, then the target itself at hop 3. The
  // verdict words each kind of address differently.
  const std::string toTarget =
      " 1  192.168.77.1  1 ms\n 2  100.64.1.1  5 ms\n 3  203.0.113.7  9 ms\n";
  struct Case {
    const char* name;
    RouteBlock outage;
    // None and an empty output are different things: none reaches routeVerdict as a null pointer.
    std::optional<std::string> baseline;  // its output; none: no baseline that day
    // Each of these texts must occur in its language; pieces of a sentence are enough, so the
    // wording around them may change.
    std::vector<const char*> says, saysZh;
    // Claims that the traces do not bear out, looked for in the English text.
    std::vector<const char*> never;
  };
  // Silence counts as a finding when the trace finished by itself and printed silent hops after
  // the last answer. A trace that was cut, ended from outside or has no end may not say "nothing
  // answered from". With hops 1 and 2 answering and 3 to 15 silent, the verdict names hop 2 as the
  // last and hop 3 as the one lost since 08:00. The hop limit is blamed when hop 15 itself
  // answered. "Your side" needs a hop 1 that answered in the baseline and not during the outage;
  // if it was silent in both, hop 2 is named and no side is blamed.
  const std::vector<Case> cases = {
      {"cut at the stop before any hop",
       block("", TraceEnd::cutAtStop),
       toTarget,
       {"did not complete (the trace was cut when monitoring stopped)"},
       {"监控停止时跟踪被中断"},
       {"your side", "no hop answered"}},
      {"no tracer installed",
       block("", TraceEnd::notStarted),
       toTarget,
       {"no route tracer was installed: install traceroute"},
       {"没有安装路由跟踪程序"},
       {"your side"}},
      {"hop 1, then the 60 s limit",
       block(" 1  192.168.77.1  1 ms\n", TraceEnd::cutAtTimeLimit),
       toTarget,
       {"cut at its 60 s time limit", "up to then, the last hop that answered was hop 1"},
       {"60 秒时限"},
       {"nothing answered from", "no further"}},
      {"exit status 127 without a hop",
       block("tracepath: not allowed\n", TraceEnd::finished, 127),
       toTarget,
       {"the tracer failed (exit status 127) without printing a hop"},
       {"退出状态 127"},
       {"your side"}},
      {"ended from outside after hop 1",
       block(" 1:  192.168.77.1  0.1ms\n", TraceEnd::finished, -1),
       toTarget,
       {"ended from outside"},
       {"外部终止"},
       {"nothing answered from"}},
      {"a block without its end",
       block(" 1  192.168.77.1  1 ms\n", TraceEnd::unknown),
       toTarget,
       {"its record has no end"},
       {"没有结束行"},
       {"nothing answered from"}},
      {"output past its bound",
       block(" 1  192.168.77.1  1 ms\n", TraceEnd::cutAtOutputBound),
       toTarget,
       {"passed its 64 KiB bound"},
       {"64 KiB"},
       {"nothing answered from"}},
      {"an ISP router with a private address",
       block((" 1  192.168.77.1  1 ms\n 2  10.20.0.1  4 ms\n" + silentFrom(3, 15)).c_str()),
       " 1  192.168.77.1  1 ms\n 2  10.20.0.1  4 ms\n 3  100.64.1.1  5 ms\n 4  203.0.113.7  9 ms\n",
       {"the last hop that answered was hop 2, 10.20.0.1 (a private address: often the ISP's "
        "first router or its modem)",
        "hop 3, 100.64.1.1 (a shared address: inside the ISP's network), answered at 08:00 and "
        "not during the outage",
        "nothing answered from hop 3 on"},
       {"私有地址"},
       {"own", "your side", "hop limit"}},
      {"a path longer than the hop limit",
       block((silentFrom(1, 14) + " 15  198.51.100.15  30 ms\n").c_str()),
       std::nullopt,
       {"the last hop that answered was hop 15, 198.51.100.15",
        "the trace stopped at its 15-hop limit"},
       {"15 跳上限"},
       {"nothing answered from", "no further"}},
      {"a first hop that never answers traces",
       block(silentFrom(1, 6).c_str()),
       " 1  *\n 2  100.64.1.1  5 ms\n 3  203.0.113.7  9 ms\n",
       {"no hop answered",
        "hop 2, 100.64.1.1 (a shared address: inside the ISP's network), "
        "answered at 08:00 and not during the outage"},
       {"没有任何一跳应答"},
       {"your side", "hop 1"}},
      {"hop 1 answered in the morning and not now",
       block(silentFrom(1, 4).c_str()),
       toTarget,
       {"hop 1, 192.168.77.1 (normally your router), answered at 08:00 and not during the "
        "outage: the fault was most likely on your side"},
       {"故障很可能在你这一侧"},
       {}},
      {"IPv6 typed another way",
       block(" 1  2001:db8:1::1  1 ms\n 2  2001:db8:2::1  2 ms\n 3  2001:db8:3::7  3 ms\n",
             TraceEnd::finished, 0, "2001:0DB8:3::7"),
       std::nullopt,
       {"the trace reached the target's address (hop 3)"},
       {"跟踪到达了目标地址"},
       {"no further", "nothing answered from"}},
      {"a router that answered host unreachable",
       block("traceroute to 203.0.113.7\n 1  192.168.77.1  1 ms\n 2  100.64.1.1  5 ms !H\n"),
       toTarget,
       {"hop 2, 100.64.1.1 (a shared address: inside the ISP's network), answered that the "
        "target is unreachable",
        "at 08:00 hop 3 answered too, and the trace during the outage stopped before it"},
       {"应答目标不可达"},
       {"your side", "nothing answered from", "not during the outage"}},
      {"a trace that printed no hop past the last that answered",
       block(" 1  192.168.77.1  1 ms\n 2  100.64.1.1  5 ms\n"),
       std::nullopt,
       {"the last hop that answered was hop 2, 100.64.1.1"},
       {"最后应答的是第 2 跳"},
       {"nothing answered from", "hop limit"}},
      {"no baseline that day",
       block((" 1  192.168.77.1  1 ms\n" + silentFrom(2, 5)).c_str()),
       std::nullopt,
       {"nothing answered from hop 2 on", "no baseline trace that day to compare with"},
       {"当天没有可对比"},
       {"your side"}},
  };
  for (const Case& c : cases) {
    const std::vector<RouteHop> hops = parseRouteHops(c.outage.output);
    // Without a baseline this is a block with empty output and no hops, built so that the names
    // exist; the pointer below keeps it from being used.
    const RouteBlock normal = block(c.baseline.value_or("").c_str());
    const std::vector<RouteHop> normalHops = parseRouteHops(normal.output);
    const TraceRead baseline{normal, normalHops};
    // The null pointer says that the day has no baseline. The verdict then reports the outage
    // trace alone and, in the last case, says that there is nothing to compare it with.
    const RouteVerdict v = routeVerdict({c.outage, hops}, c.baseline ? &baseline : nullptr);
    // A failure prints the case's name and the whole verdict, since the missing piece alone would
    // not show what was said instead.
    for (const char* text : c.says) {
      EXPECT_NE(v.english.find(text), std::string::npos) << c.name << ":\n" << v.english;
    }
    for (const char* text : c.saysZh) {
      EXPECT_NE(v.chinese.find(text), std::string::npos) << c.name << ":\n" << v.chinese;
    }
    // An empty list, as in the case where the fault is on the user's side, forbids nothing.
    for (const char* text : c.never) {
      EXPECT_EQ(v.english.find(text), std::string::npos) << c.name << ":\n" << v.english;
    }
    // The Chinese sentence is wholly Chinese: addresses and program names only.
    for (const char* english : {"hop", "answered", " the ", "trace ", "own"}) {
      // The spaces matter: "trace " with one after it lets the program name traceroute stand in
      // the Chinese text, while an English "trace was" would be caught.
      EXPECT_EQ(v.chinese.find(english), std::string::npos) << c.name << ":\n" << v.chinese;
    }
  }
}

}  // namespace
}  // namespace ombrilo::report
