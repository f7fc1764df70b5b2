/*
 * Compares the closing statistics text, character for character, with one built from the expected
 * figures. Each case sets the number of probes sent, feeds its answers through countAnswer in
 * order, and has reportText turn the resulting counts into text.
 */
#include "records/stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace ombrilo {
namespace {

// An empty `latency` leaves its line out, as the report does when nothing answered.
std::string expected(std::string_view packets, std::string_view latency) {
  std::string text =
      "\n\n================ STATISTICS / 统计报告 ===============\nTarget / 目标: t\n";
  text.append("Packets / 数据包: ").append(packets).append("\n");
  if (!latency.empty()) text.append("Latency / 延迟: ").append(latency).append("\n");
  return text + "====================================================\nDone. 5s exiting...\n";
}

TEST(Report, FiguresForEachRun) {
  const struct {
    int sent;
    std::vector<double> answers;
    std::string packets;
    std::string latency;
  } cases[] = {
      {0, {}, "Sent=0, Recv=0, Loss=100.0%", ""},
      {5, {}, "Sent=5, Recv=0, Loss=100.0%", ""},
      {4, {10, 11, 12}, "Sent=4, Recv=3, Loss=25.0%", "Min=10ms, Max=12ms, Avg=11.0ms"},
      {2, {10, 11}, "Sent=2, Recv=2, Loss=0.0%", "Min=10ms, Max=11ms, Avg=10.5ms"},
      {1, {0}, "Sent=1, Recv=1, Loss=0.0%", "Min=0ms, Max=0ms, Avg=0.0ms"},
      {2, {12000, 10000}, "Sent=2, Recv=2, Loss=0.0%", "Min=9999ms, Max=12000ms, Avg=11000.0ms"},
      {3, {1}, "Sent=3, Recv=1, Loss=66.7%", "Min=1ms, Max=1ms, Avg=1.0ms"},
  };
  // Nothing sent counts as 100.0% loss, with no division by zero. Answers of 12000 and 10000 ms
  // give Min=9999ms, since the minimum does not rise above that, while Max and Avg follow the
  // answers.
  for (const auto& c : cases) {
    stats s;
    s.sent = c.sent;
    for (const double latency : c.answers) countAnswer(s, latency);
    EXPECT_EQ(reportText("t", s), expected(c.packets, c.latency));
  }
}

TEST(Report, TargetIsPrintedLiterally) {
  // Percent signs in a target must not be read as format directives.
  EXPECT_NE(reportText("%n%s", stats{}).find("Target / 目标: %n%s\n"), std::string::npos);
}

}  // namespace
}  // namespace ombrilo
