// The monitor writes a few probes, then ombrilo-report reads its log directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {

// Runs the report program on log files in a scratch directory and checks its exit status, messages
// and written files. The first test takes its log from a real monitor run, the others write small
// logs by hand. MonitorSession starts both programs; the report is chosen through the program
// option. Called without paths, the report reads "log" in the working directory and writes its
// page to ombrilo-report.html there.
TEST(ReportEndToEnd, PageAndJsonFromTheMonitorsOwnLog) {
  Scratch scratch;
  {
    MonitorSession monitor(scratch, {.arguments = {"127.0.0.1"}});
    ASSERT_TRUE(monitor.waitFor("PASS: 23ms\n"));
    monitor.signal(SIGINT);
    ASSERT_TRUE(monitor.waitForReport());
  }
  // A second day for the same target, cut off in the middle of its last line as an interrupted
  // write would leave it. The whole row adds a probe of 5 ms to the monitor's 23 ms, giving 2
  // probes; the stump counts as the 1 unparsed line.
  scratch.writeFile("work/log/ping_127_0_0_1_2000_01_01.csv",
                    "Timestamp,Latency_ms\n10:00:00,5.00\n10:00:0");

  // The start date equals the day of the older file, so the expected 2 probes also show that
  // --from includes its own day.
  MonitorSession report(scratch, {.arguments = {"--json", "figures.json", "--from", "2000-01-01"},
                                  .program = OMBRILO_REPORT_BINARY});
  const int status = report.waitForExit();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report.errors();
  EXPECT_NE(report.output().find("127.0.0.1: 2 probes, 0 lost (0.00%)"), std::string::npos)
      << report.output();
  EXPECT_NE(report.output().find("1 unparsed line(s)"), std::string::npos);

  const auto json = readFile(scratch.work() / "figures.json");
  ASSERT_TRUE(json);
  // Of the two latencies, 5 and 23, the median is reported as the upper one, so p50 and max are
  // both 23.
  for (const char* expected :
       {"\"target\": \"127.0.0.1\"", "\"probes\": 2", "\"answered\": 2", "\"lost\": 0",
        "\"unparsedLines\": 1", "\"p50\": 23", "\"max\": 23"}) {
    EXPECT_NE(json->find(expected), std::string::npos) << expected << " in\n" << *json;
  }
  const auto html = readFile(scratch.work() / "ombrilo-report.html");
  ASSERT_TRUE(html);
  // The target stands between U+2068 and U+2069, the Unicode isolate marks, which keep
  // right-to-left text in a name from reordering what surrounds it.
  EXPECT_NE(html->find("<h2>\u2068127.0.0.1\u2069</h2>"), std::string::npos);
  EXPECT_NE(html->find("<svg"), std::string::npos);
}

struct ReportCall {
  const char* name;
  std::vector<std::string> arguments;
  // 2 for a call that is refused, 1 for a path that cannot be read or written, 0 for success.
  int status;
  const char* message;  // in standard error
};

class ReportArguments : public ::testing::TestWithParam<ReportCall> {};

// Outputs never destroy inputs, and every refusal says why, with its status.
TEST_P(ReportArguments, StatusAndMessage) {
  Scratch scratch;
  const std::string log = "Timestamp,Latency_ms\n10:00:00,5.00\n";
  scratch.writeFile("work/log/ping_t_2026_12_14.csv", log);
  scratch.writeFile("work/ombrilo-report.html", "old page");
  // A second name for the same file. Comparing paths, even normalized ones, would not reveal it as
  // an input; only the file's identity does.
  std::filesystem::create_hard_link(scratch.work() / "log/ping_t_2026_12_14.csv",
                                    scratch.work() / "alias.csv");
  MonitorSession report(scratch,
                        {.arguments = GetParam().arguments, .program = OMBRILO_REPORT_BINARY});
  const int status = report.waitForExit();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == GetParam().status)
      << status << report.errors();
  EXPECT_NE(report.errors().find(GetParam().message), std::string::npos) << report.errors();
  EXPECT_EQ(readFile(scratch.work() / "log/ping_t_2026_12_14.csv"), log);
  // A refused call must leave the earlier page alone. Other statuses are not checked here, because
  // a successful run writes its page over this name.
  if (GetParam().status == 2) {
    EXPECT_EQ(readFile(scratch.work() / "ombrilo-report.html"), "old page");
  }
  // Holds for every outcome: neither success, refusal nor a failed write may leave a temporary
  // file behind.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.work())) {
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// The rows sit at the edges of the rules: 100001 is one above the largest outage length,
// 2026-02-30 is well formed but no calendar day, and x.html and ./x.html are one file spelled in
// two ways. /dev/full opens normally and fails only when written to, so it tests the write error,
// not the open error.
INSTANTIATE_TEST_SUITE_P(
    Calls, ReportArguments,
    ::testing::Values(
        ReportCall{"FromAfterTo",
                   {"--from", "2026-12-15", "--to", "2026-12-14"},
                   2,
                   "--from 2026-12-15 is after --to 2026-12-14"},
        ReportCall{"OutOntoAnInput",
                   {"--out", "log/ping_t_2026_12_14.csv"},
                   2,
                   "is one of the log files read"},
        ReportCall{"JsonOntoAnInputThroughDotDot",
                   {"--json", "log/../log/ping_t_2026_12_14.csv"},
                   2,
                   "is one of the log files read"},
        ReportCall{
            "OutOntoAHardLinkOfAnInput", {"--out", "alias.csv"}, 2, "is one of the log files read"},
        ReportCall{"JsonOntoADiskThatIsFull",
                   {"--json", "/dev/full"},
                   1,
                   "cannot write /dev/full: No space left on device"},
        ReportCall{"OutAndJsonTheSame", {"--out", "x.html", "--json", "./x.html"}, 2, "both name"},
        ReportCall{"BadDate", {"--from", "2026-02-30"}, 2, "--from needs a date"},
        ReportCall{"AMissingPathBesideGoodOnes",
                   {"log", "nowhere"},
                   1,
                   "nowhere: No such file or directory"},
        ReportCall{"OutputInAMissingFolder",
                   {"--out", "no/such/dir/page.html"},
                   1,
                   "cannot write no/such/dir/page.html: No such file or directory"},
        ReportCall{"MinOutageBeyondItsRange",
                   {"--min-outage", "100001"},
                   2,
                   "--min-outage needs a whole number of probes from 1 to 100000"},
        ReportCall{"Fine", {}, 0, ""}),
    [](const auto& row) { return row.param.name; });

// Outputs that are not plain files: standard output, a FIFO that someone
// reads, a symbolic link. Each is written where it is, and nothing is put in
// its place.
TEST(ReportOutputs, StandardOutputAFifoAndALinkAreWrittenThrough) {
  Scratch scratch;
  scratch.writeFile("work/log/ping_t_2026_12_14.csv", "Timestamp,Latency_ms\n10:00:00,5.00\n");
  // Returns while the report is still running, so that the caller can read from the FIFO before
  // waiting for the exit.
  const auto reportTo = [&](std::vector<std::string> arguments) {
    auto session = std::make_unique<MonitorSession>(
        scratch,
        SessionOptions{.arguments = std::move(arguments), .program = OMBRILO_REPORT_BINARY});
    return session;
  };

  auto toStandardOutput = reportTo({"--out", "-"});
  EXPECT_TRUE(exitedWithZero(toStandardOutput->waitForExit()));
  EXPECT_TRUE(toStandardOutput->output().starts_with("<!DOCTYPE html>"))
      << toStandardOutput->output().substr(0, 200);
  EXPECT_TRUE(toStandardOutput->output().ends_with("</html>\n"));
  // The notice goes to standard error, since on standard output it would end up inside the page.
  EXPECT_NE(toStandardOutput->errors().find("Wrote -"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch.work() / "-"));

  const auto fifo = scratch.work() / "page.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto toFifo = reportTo({"--out", "page.fifo"});
  // This must come before waitForExit: opening a FIFO for writing normally blocks until there is a
  // reader, so with the order reversed the report and the test could wait for each other.
  const auto page = readFile(fifo);  // blocks until the report opens it, then reads to its end
  EXPECT_TRUE(exitedWithZero(toFifo->waitForExit()));
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->ends_with("</html>\n"));
  // Writing a temporary file and renaming it over the target would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  std::filesystem::create_directory(scratch.work() / "pages");
  // The link dangles at first: its target is relative to the link's own folder, and real.html does
  // not exist yet. The report has to create it through the link.
  std::filesystem::create_symlink("pages/real.html", scratch.work() / "link.html");
  auto throughLink = reportTo({"--out", "link.html"});
  EXPECT_TRUE(exitedWithZero(throughLink->waitForExit()));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.work() / "link.html"));
  const auto linked = readFile(scratch.work() / "pages/real.html");
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->ends_with("</html>\n"));
}

}  // namespace
}  // namespace ombrilo::testing
