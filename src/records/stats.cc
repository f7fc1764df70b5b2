/*
 * Keeps the running figures of one run and puts them into a report: countAnswer adds one answered
 * probe to the caller's struct and leaves the sent count alone, and reportText only reads it.
 */
#include "records/stats.h"

#include "common/text_format.h"

namespace ombrilo {

void countAnswer(stats& s, double latency) {
  ++s.received;
  s.totalRtt += latency;
  // Two separate tests, as a first answer of 20 ms replaces both the 9999 and the 0.
  if (latency < s.minRtt) s.minRtt = latency;
  if (latency > s.maxRtt) s.maxRtt = latency;
}

std::string reportText(std::string_view target, const stats& s) {
  const double loss =
      s.sent <= 0 ? 100.0
                  : static_cast<double>(s.sent - s.received) / static_cast<double>(s.sent) * 100;
  std::string text = "\n\n================ STATISTICS / 统计报告 ===============\n";
  text.append("Target / 目标: ").append(target).append("\n");
  text.append("Packets / 数据包: Sent=" + std::to_string(s.sent) +
              ", Recv=" + std::to_string(s.received) + ", Loss=" + fixedDecimals(loss, 1) + "%\n");
  // Without an answer there is no average, and the start values would be printed as latencies.
  if (s.received > 0) {
    text.append("Latency / 延迟: Min=" + fixedDecimals(s.minRtt, 0) +
                "ms, Max=" + fixedDecimals(s.maxRtt, 0) + "ms, Avg=" +
                fixedDecimals(s.totalRtt / static_cast<double>(s.received), 1) + "ms\n");
  }
  text.append("====================================================\n");
  text.append("Done. 5s exiting...\n");
  return text;
}

}  // namespace ombrilo
