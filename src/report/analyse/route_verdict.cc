/*
 * Works out what an outage trace shows and puts it into English and Chinese. traceState decides
 * from the block's end and the hops whether the trace ran through, and pathFacts reduces the hops
 * to a few facts. routeVerdict turns these into sentences and, for a complete trace, walks the
 * baseline's hops to find where the two part; traceShows words a single trace without comparing.
 * Texts are clauses joined by "; " with no full stop at the end, so that more can be appended.
 */
#include "report/analyse/route_verdict.h"

#include <algorithm>

namespace ombrilo::report {
namespace {

struct Words {
  std::string english, chinese;
};

// What a hop's number and address say of whose it may be: only hop 1 is
// normally the user's router; a private or shared address further on is
// described, never called the user's.
Words hopName(int number, const std::string& address, bool unreachable = false) {
  const std::string n = std::to_string(number);
  if (number == 1) {
    if (unreachable) {
      return {"hop 1, " + address +
                  " (normally your router; this machine itself when its own "
                  "link is down)",
              "第 1 跳 " + address + "（通常是你的路由器；本机链路断开时则是本机自己）"};
    }
    return {"hop 1, " + address + " (normally your router)",
            "第 1 跳 " + address + "（通常是你的路由器）"};
  }
  if (isPrivateAddress(address)) {
    return {"hop " + n + ", " + address +
                " (a private address: often the ISP's first router or its modem)",
            "第 " + n + " 跳 " + address + "（私有地址：常是运营商的第一台路由器或光猫）"};
  }
  if (isSharedAddress(address)) {
    return {"hop " + n + ", " + address + " (a shared address: inside the ISP's network)",
            "第 " + n + " 跳 " + address + "（共享地址：在运营商的网络内）"};
  }
  return {"hop " + n + ", " + address, "第 " + n + " 跳 " + address};
}

// Why a trace did not complete.
Words incompleteReason(TraceState state, const RouteBlock& block) {
  switch (state) {
    case TraceState::cutAtStop:
      return {"the trace was cut when monitoring stopped", "监控停止时跟踪被中断"};
    case TraceState::cutAtTimeLimit:
      return {"the trace was cut at its 60 s time limit", "跟踪达到 60 秒时限被中断"};
    case TraceState::outputCut:
      return {"the tracer's output passed its 64 KiB bound and it was ended",
              "跟踪程序的输出超过 64 KiB 上限，已被终止"};
    case TraceState::noTracer:
      return {"no route tracer was installed: install traceroute",
              "没有安装路由跟踪程序：请安装 traceroute"};
    case TraceState::notStarted:
      // The wait for a first ping answer is told apart by the text in the record; any other text
      // is quoted, in the English only.
      if (block.notStarted.find("no address known") != std::string::npos) {
        return {"no address was known yet: ping had not answered",
                "尚不知道目标的地址：ping 还没有应答过"};
      }
      return {"the tracer could not start (" + block.notStarted + ")", "跟踪程序无法启动"};
    case TraceState::failed:
      // The two ways traceState gets to failed: a status below 0, whatever was printed, or another
      // non-zero one with no hop at all, which is why the second sentence can say so.
      if (block.exitStatus < 0) {
        return {"the tracer was ended from outside before it finished",
                "跟踪程序在完成前被外部终止"};
      }
      return {
          "the tracer failed (exit status " + std::to_string(block.exitStatus) +
              ") without printing a hop",
          "跟踪程序出错（退出状态 " + std::to_string(block.exitStatus) + "），没有输出任何一跳"};
    case TraceState::noEnd:
      return {"its record has no end: the monitor was ended while it ran",
              "记录没有结束行：跟踪期间监控被终止"};
    case TraceState::complete:
      break;
  }
  return {};
}

// What the hops show on their own: facts, no conclusion.
Words pathWords(const PathFacts& facts) {
  if (facts.reachedTarget) {
    const std::string n = std::to_string(facts.lastHop);
    return {"the trace reached the target's address (hop " + n + ")",
            "跟踪到达了目标地址（第 " + n + " 跳）"};
  }
  Words words;
  if (facts.lastHop == 0) {
    words = {"no hop answered", "没有任何一跳应答"};
  } else {
    // When the last hop is also the one that said "unreachable", hop 1 may be this machine itself,
    // so hopName is told.
    const Words last =
        hopName(facts.lastHop, facts.lastAddress, facts.unreachableHop == facts.lastHop);
    words = {"the last hop that answered was " + last.english, "最后应答的是" + last.chinese};
  }
  if (facts.unreachableHop > 0) {
    const Words hop = hopName(facts.unreachableHop, facts.unreachableAddress, true);
    words.english += "; " + hop.english + ", answered that the target is unreachable";
    words.chinese += "；" + hop.chinese + " 应答目标不可达";
  }
  if (facts.ranOutOfHops) {
    const std::string limit = std::to_string(maxTraceHops);
    words.english += "; the trace stopped at its " + limit + "-hop limit";
    words.chinese += "；跟踪在 " + limit + " 跳上限处停止";
  } else if (facts.lastHop > 0 && facts.unreachableHop != facts.lastHop && facts.silentAfterLast) {
    // Silence is claimed only where later hops were printed: with hop 3 the last to answer and 4
    // to 6 silent, it says "from hop 4 on". If no hop answered, the first clause has said so
    // already.
    const std::string next = std::to_string(facts.lastHop + 1);
    words.english += "; nothing answered from hop " + next + " on";
    words.chinese += "；从第 " + next + " 跳起再无应答";
  }
  return words;
}

}  // namespace

TraceState traceState(const RouteBlock& block, const std::vector<RouteHop>& hops) {
  switch (block.end) {
    // A non-zero status with hops printed still counts as complete: status 1 after five hops is
    // complete, status 1 with none is failed, and -9 is failed in either case. Silent hops count
    // as printed.
    case TraceEnd::finished:
      // Killed by a signal (a status below 0), or an error before any hop.
      return block.exitStatus < 0 || (block.exitStatus != 0 && hops.empty()) ? TraceState::failed
                                                                             : TraceState::complete;
    case TraceEnd::cutAtStop:
      return TraceState::cutAtStop;
    case TraceEnd::cutAtTimeLimit:
      return TraceState::cutAtTimeLimit;
    case TraceEnd::cutAtOutputBound:
      return TraceState::outputCut;
    case TraceEnd::notStarted:
      // The record's text decides: one that contains "found" means there is no tracer, and the
      // rest, "no address known" among them, stay notStarted.
      return block.notStarted.find("found") != std::string::npos ? TraceState::noTracer
                                                                 : TraceState::notStarted;
    case TraceEnd::unknown:
      break;
  }
  return TraceState::noEnd;
}

const char* traceStateName(TraceState state) {
  switch (state) {
    case TraceState::complete:
      return "complete";
    case TraceState::cutAtStop:
      return "cutAtStop";
    case TraceState::cutAtTimeLimit:
      return "cutAtTimeLimit";
    case TraceState::outputCut:
      return "outputCut";
    case TraceState::noTracer:
      return "noTracer";
    case TraceState::notStarted:
      return "notStarted";
    case TraceState::failed:
      return "failed";
    case TraceState::noEnd:
      break;
  }
  return "noEnd";
}

// hops must be in the order of their numbers: each later answer overwrites lastHop, while the
// first "unreachable" stays.
PathFacts pathFacts(const std::vector<RouteHop>& hops, std::string_view tracedAddress) {
  PathFacts facts;
  for (const RouteHop& hop : hops) {
    if (!hop.answered()) continue;
    facts.lastHop = hop.number;
    facts.lastAddress = hop.addresses.front();
    if (!hop.unreachable.empty() && facts.unreachableHop == 0) {
      facts.unreachableHop = hop.number;
      facts.unreachableAddress = hop.addresses.front();
    }
    // The spelling does not matter: "2001:DB8::7" matches "2001:db8:0::7". If tracedAddress does
    // not parse, only tracepath's own "reached" can set the fact.
    const bool target =
        std::any_of(hop.addresses.begin(), hop.addresses.end(),
                    [&](const std::string& a) { return sameAddress(a, tracedAddress); });
    // The target's own "unreachable" (a port closed to traceroute's probes) is an answer.
    if (target || hop.reached) facts.reachedTarget = true;
  }
  // Done after the loop, since the target may answer later than a router that complained.
  // unreachableAddress is left as it was, so read it only when unreachableHop is above 0.
  if (facts.reachedTarget) facts.unreachableHop = 0;
  facts.silentAfterLast = std::any_of(hops.begin(), hops.end(), [&](const RouteHop& hop) {
    return hop.number > facts.lastHop && !hop.answered();
  });
  // Its last allowed hop answered: the path went on past where the trace could see.
  facts.ranOutOfHops =
      !facts.reachedTarget && facts.unreachableHop == 0 && facts.lastHop >= maxTraceHops;
  return facts;
}

std::string traceShows(const TraceRead& trace) {
  const TraceState state = traceState(trace.block, trace.hops);
  if (state != TraceState::complete)
    return "not complete: " + incompleteReason(state, trace.block).english;
  return pathWords(pathFacts(trace.hops, trace.block.address)).english;
}

RouteVerdict routeVerdict(const TraceRead& outage, const TraceRead* baseline) {
  RouteVerdict verdict;
  // state and facts are set before the early return, so the caller has them for a trace that was
  // cut as well; the baseline is not looked at then.
  verdict.state = traceState(outage.block, outage.hops);
  verdict.facts = pathFacts(outage.hops, outage.block.address);
  if (verdict.state != TraceState::complete) {
    const Words why = incompleteReason(verdict.state, outage.block);
    // No full stop after "shows nothing": the part below may carry on the sentence with " beyond
    // this".
    verdict.english = "the trace did not complete (" + why.english + "), so it shows nothing";
    verdict.chinese = "路由跟踪未完成（" + why.chinese + "），因此不说明任何问题";
    // Hops it printed before it was cut are facts too, with nothing beyond them.
    if (verdict.facts.lastHop > 0) {
      const Words last = hopName(verdict.facts.lastHop, verdict.facts.lastAddress);
      verdict.english += " beyond this: up to then, the last hop that answered was " + last.english;
      verdict.chinese += "；此前最后应答的是" + last.chinese;
    }
    return verdict;
  }
  Words words = pathWords(verdict.facts);
  if (baseline == nullptr) {
    words.english += "; no baseline trace that day to compare with";
    words.chinese += "；当天没有可对比的正常时的跟踪";
  } else {
    verdict.comparedWithBaseline = true;
    // The first five characters: "08:15:30" reads "08:15".
    const std::string at = baseline->block.time.substr(0, 5);
    const PathFacts normal = pathFacts(baseline->hops, baseline->block.address);
    // The first hop that answered then and, tried again, not now; a hop the
    // outage trace never got to says nothing.
    int notTried = 0;
    // Ends at the first difference, so at most one of notTried and partedAt is set. If hops 1 to 3
    // answered then, and now 1 answers and 2 is silent, partedAt is 2; if the trace now ends after
    // hop 1, notTried is 2. An answer from another address at the same number counts as an answer.
    for (const RouteHop& then : baseline->hops) {
      // A hop that was silent or complained even then is no measure of the normal path.
      if (!then.answered() || !then.unreachable.empty()) continue;
      const RouteHop* now = hopNumbered(outage.hops, then.number);
      if (now != nullptr && now->answered()) continue;
      if (now == nullptr) {
        notTried = then.number;
        break;
      }
      verdict.partedAt = then.number;
      verdict.partedAddress = then.addresses.front();
      break;
    }
    if (notTried > 0) {
      const std::string n = std::to_string(notTried);
      words.english += "; at " + at + " hop " + n +
                       " answered too, and the trace during the outage stopped before it";
      words.chinese += "；" + at + " 时第 " + n + " 跳也有应答，中断期间的跟踪未到达该跳";
    } else if (verdict.partedAt == 1) {
      // Only a silent hop 1 leads to a conclusion; further on, the text states just that the hop
      // fell silent.
      verdict.yourSide = true;
      words.english += "; hop 1, " + verdict.partedAddress +
                       " (normally your router), answered at " + at +
                       " and not during the outage: the fault was most likely on your side "
                       "(Wi-Fi, cable or router)";
      words.chinese += "；第 1 跳 " + verdict.partedAddress + "（通常是你的路由器）在 " + at +
                       " 有应答，中断期间没有：故障很可能在你这一侧（Wi-Fi、网线或路由器）";
    } else if (verdict.partedAt > 1) {
      const Words hop = hopName(verdict.partedAt, verdict.partedAddress);
      words.english += "; " + hop.english + ", answered at " + at + " and not during the outage";
      words.chinese += "；" + hop.chinese + " 在 " + at + " 有应答，中断期间没有";
    } else {
      words.english += "; every hop that answered at " + at + " answered again";
      words.chinese += "；" + at + " 时应答的各跳这次也都应答了";
    }
    if (normal.reachedTarget && !verdict.facts.reachedTarget) {
      const std::string hops = std::to_string(normal.lastHop);
      words.english += "; at " + at + " the route reached the target in " + hops + " hops";
      words.chinese += "；" + at + " 时路由经 " + hops + " 跳到达目标";
    }
  }
  // Goes last, in brackets, with or without a baseline; an incomplete trace has returned before
  // this.
  if (!outage.block.answeredAddress.empty()) {
    words.english += " (traced at " + outage.block.address +
                     ", the address ping named then; it "
                     "had answered from " +
                     outage.block.answeredAddress + ")";
    words.chinese += "（跟踪的是 ping 当时给出的地址 " + outage.block.address +
                     "；此前应答的地址是 " + outage.block.answeredAddress + "）";
  }
  verdict.english = std::move(words.english);
  verdict.chinese = std::move(words.chinese);
  return verdict;
}

}  // namespace ombrilo::report
