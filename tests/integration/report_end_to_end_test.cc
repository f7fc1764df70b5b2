// The monitor writes a few probes, then ombrilo-report reads its log directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {

TEST(ReportEndToEnd, PageAndJsonFromTheMonitorsOwnLog) {
  Scratch scratch;
  {
    MonitorSession monitor(scratch, {.arguments = {"127.0.0.1"}});
    ASSERT_TRUE(monitor.waitFor("PASS: 23ms\n"));
    monitor.signal(SIGINT);
    ASSERT_TRUE(monitor.waitForReport());
  }
  scratch.writeFile("work/log/ping_127_0_0_1_2000_01_01.csv",
                    "Timestamp,Latency_ms\n10:00:00,5.00\n10:00:0");

  MonitorSession report(
      scratch, {.arguments = {"--json", "figures.json"}, .program = OMBRILO_REPORT_BINARY});
  const int status = report.waitForExit();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report.errors();
  EXPECT_NE(report.output().find("127.0.0.1: 2 probes, 0 lost (0.00%)"), std::string::npos)
      << report.output();
  EXPECT_NE(report.output().find("1 unparsed line(s)"), std::string::npos);

  const auto json = readFile(scratch.work() / "figures.json");
  ASSERT_TRUE(json);
  for (const char* expected :
       {"\"target\": \"127.0.0.1\"", "\"probes\": 2", "\"answered\": 2", "\"lost\": 0",
        "\"unparsedLines\": 1", "\"p50\": 23", "\"max\": 23"}) {
    EXPECT_NE(json->find(expected), std::string::npos) << expected << " in\n" << *json;
  }
  const auto html = readFile(scratch.work() / "ombrilo-report.html");
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("<h2>127.0.0.1</h2>"), std::string::npos);
  EXPECT_NE(html->find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace ombrilo::testing
