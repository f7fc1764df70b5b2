// Hostile and awkward inputs through the whole reading and both renderings:
// what the page and the JSON say must hold for the data there is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "report/analyse/headline.h"
#include "report/page/html_page.h"
#include "report/page/json_output.h"
#include "report/page/output_file.h"
#include "report/read/log_collection.h"
#include "time_zone.h"

namespace ombrilo::report {
namespace {
namespace fs = std::filesystem;

const std::int64_t testDay = dayNumber(2026, 12, 14);

// Lines every 3 s from `start` ("HH:MM:SS" seconds) for `count` probes, all answered.
std::string lines(int start, int count, const char* value = "5.00", const char* end = "\n") {
  std::string text = "Timestamp,Latency_ms" + std::string(end);
  for (int i = 0; i < count; ++i) {
    const int t = start + 3 * i;
    char line[64];
    std::snprintf(line, sizeof line, "%02d:%02d:%02d,%s%s", t / 3600, t / 60 % 60, t % 60, value,
                  end);
    text += line;
  }
  return text;
}

class ReportInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("ombrilo-inputs-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const std::string& relative, const std::string& content) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  Report read(std::vector<std::string> paths, std::optional<std::int64_t> from = {},
              std::optional<std::int64_t> to = {}, unsigned threads = 0) {
    for (std::string& path : paths) path = (root_ / path).string();
    Collection c = collect({.paths = paths, .fromDay = from, .toDay = to, .threads = threads});
    problems = c.problems;
    Report report;
    static_cast<LogContents&>(report) = std::move(c);
    for (std::string& name : report.notLogFiles) name = fs::path(name).filename().string();
    return report;
  }

  fs::path root_;
  std::vector<std::string> problems;
};

TEST_F(ReportInputs, TheWindowsEdgesAreNoDataAndNothingClaimsMore) {
  write("log/ping_t_2026_12_14.csv", lines(10 * 3600, 11));  // 10:00:00 to 10:00:30
  const Report report = read({"log"}, testDay, testDay);
  ASSERT_EQ(report.targets.size(), 1u);
  const TargetAnalysis& a = report.targets[0].analysis;
  EXPECT_EQ(a.probes, 11);
  ASSERT_EQ(a.gaps.size(), 2u);
  EXPECT_EQ(a.gaps[0].start, testDay * 86400);
  EXPECT_EQ(a.gaps[0].end, testDay * 86400 + 36000);
  EXPECT_EQ(a.gaps[1].start, testDay * 86400 + 36030);
  EXPECT_EQ(a.gaps[1].end, (testDay + 1) * 86400);
  const std::string html = renderHtml(report);
  EXPECT_EQ(html.find("without a break"), std::string::npos);
  EXPECT_EQ(html.find("Probes came at least every"), std::string::npos);

  // Without dates the window is the hours that hold data: no edge there.
  EXPECT_EQ(read({"log"}).targets[0].analysis.gaps.size(), 1u);  // 10:00:30 to 11:00
}

TEST_F(ReportInputs, ZeroProbesSayThereIsNoData) {
  write("log/ping_t_2026_12_14.csv", "Timestamp,Latency_ms\ngarbage\n");
  const Report report = read({"log"});
  ASSERT_EQ(report.targets.size(), 1u);
  EXPECT_EQ(report.targets[0].analysis.probes, 0);
  EXPECT_EQ(report.targets[0].unparsedLines, 1u);
  const std::string html = renderHtml(report);
  EXPECT_NE(html.find("No data in this window"), std::string::npos);
  EXPECT_EQ(html.find("No probe was lost"), std::string::npos);
  EXPECT_EQ(html.find("Probes came at least every"), std::string::npos);
  EXPECT_NE(html.find("<td>0</td><td>–</td>"), std::string::npos);  // no share of nothing
  const std::string json = renderJson(report);
  EXPECT_NE(json.find("\"probes\": 0"), std::string::npos);
  EXPECT_NE(json.find("\"lossPercent\": null"), std::string::npos);
}

// The same file reached several ways, and copies of it elsewhere, count once.
TEST_F(ReportInputs, DuplicatesAreReadOnce) {
  const std::string full = lines(3600, 100);
  write("pc/log/ping_t_2026_12_14.csv", full);
  write("backup/ping_t_2026_12_14.csv", full);                          // identical copy
  write("usb/ping_t_2026_12_14.csv", full.substr(0, full.size() / 2));  // taken earlier
  fs::create_symlink(root_ / "pc/log/ping_t_2026_12_14.csv", root_ / "link.csv");
  fs::create_symlink(root_ / "pc/log/ping_t_2026_12_14.csv", root_ / "ping_t_2026_12_14.csv");
  const Report report = read({"pc/log", "pc/log/ping_t_2026_12_14.csv", "ping_t_2026_12_14.csv",
                              "backup", "usb", "pc/log"});
  ASSERT_EQ(report.targets.size(), 1u);
  EXPECT_EQ(report.targets[0].analysis.probes, 100);
  EXPECT_EQ(report.targets[0].files, 1u);
  EXPECT_EQ(report.copiesSetAside, 2u);
  EXPECT_TRUE(report.targets[0].folder.empty());
  EXPECT_NE(renderJson(report).find("\"copiesSetAside\": 2"), std::string::npos);
  EXPECT_NE(renderHtml(report).find("2 file(s) set aside"), std::string::npos);
}

// Two machines watched the same target: never added together. Folders that
// only split the days (one per month) stay one series.
TEST_F(ReportInputs, OtherMachinesStayApartAndSplitDaysStayTogether) {
  write("home/ping_t_2026_12_14.csv", lines(3600, 10));
  write("home/ping_t_2026_12_15.csv", lines(3600, 10));
  write("office/ping_t_2026_12_14.csv", lines(7200, 20, "-1.00"));
  write("dec/ping_u_2026_12_14.csv", lines(3600, 10));
  write("jan/ping_u_2027_01_02.csv", lines(3600, 10));
  const Report report = read({"home", "office", "dec", "jan"});
  ASSERT_EQ(report.targets.size(), 3u);
  EXPECT_EQ(fs::path(report.targets[0].folder).filename(), "home");
  EXPECT_EQ(report.targets[0].analysis.probes, 20);
  EXPECT_EQ(report.targets[0].analysis.lost(), 0);
  EXPECT_EQ(fs::path(report.targets[1].folder).filename(), "office");
  EXPECT_EQ(report.targets[1].analysis.lost(), 20);
  EXPECT_TRUE(report.targets[2].folder.empty());
  EXPECT_EQ(report.targets[2].analysis.probes, 20);
  EXPECT_EQ(report.copiesSetAside, 0u);
}

TEST_F(ReportInputs, LinesAsOtherProgramsAndFaultsLeaveThem) {
  write("crlf/ping_t_2026_12_14.csv", lines(3600, 10, "5.00", "\r\n"));  // saved by Excel
  std::string longLine = lines(3600, 5);
  longLine += std::string(3 << 20, '9') + "\n";  // one line of 3 MiB
  longLine += "01:00:15,5.00\n";
  write("long/ping_u_2026_12_14.csv", longLine);
  const Report report = read({"crlf", "long"});
  ASSERT_EQ(report.targets.size(), 2u);
  EXPECT_EQ(report.targets[0].analysis.probes, 10);
  EXPECT_EQ(report.targets[0].unparsedLines, 0u);
  EXPECT_EQ(report.targets[1].analysis.probes, 6);
  EXPECT_EQ(report.targets[1].unparsedLines, 1u);
}

TEST_F(ReportInputs, NamesThatAreNotLogFilesAreListedAndTargetsStayValidText) {
  write("log/ping_x_2026_02_30.csv", lines(3600, 3));  // there is no 30 February
  write("log/notes.txt", "x");
  write("log/ping_\xff\xfe\x01_2026_12_14.csv", lines(3600, 3));
  // Named like logs, but none: reading a FIFO would hang the report.
  write("log/ping__2026_12_14.csv", lines(3600, 3));
  ASSERT_EQ(mkfifo((root_ / "log/ping_fifo_2026_12_14.csv").c_str(), 0600), 0);
  fs::create_directory(root_ / "log/ping_folder_2026_12_14.csv");
  const Report report = read({"log"});
  EXPECT_EQ(report.notLogFiles,
            (std::vector<std::string>{"notes.txt", "ping__2026_12_14.csv (no target in the name)",
                                      "ping_fifo_2026_12_14.csv (not a regular file)",
                                      "ping_folder_2026_12_14.csv (not a regular file)",
                                      "ping_x_2026_02_30.csv"}));
  EXPECT_NE(renderHtml(report).find("5 file(s) skipped: not a log file"), std::string::npos);
  const std::string json = renderJson(report);
  EXPECT_NE(json.find("\"target\": \"\xEF\xBF\xBD\xEF\xBF\xBD\\u0001\""), std::string::npos)
      << json;
}

// The window is what was asked for: its parts without data are no data,
// the charts draw the hours with data, and the page says both.
TEST_F(ReportInputs, TheWindowIsWhatWasAskedFor) {
  write("log/ping_t_2026_12_14.csv", lines(3600, 100));
  const Report wide = read({"log"}, dayNumber(1970, 1, 1), dayNumber(9999, 12, 31));
  EXPECT_EQ(wide.windowStart, dayNumber(1970, 1, 1) * 86400);
  EXPECT_EQ(wide.windowEnd, (dayNumber(9999, 12, 31) + 1) * 86400);
  EXPECT_EQ(wide.dataStart, testDay * 86400 + 3600);
  EXPECT_EQ(wide.dataEnd, testDay * 86400 + 7200);
  const std::string html = renderHtml(wide);
  EXPECT_LT(html.size(), 2u << 20);
  EXPECT_NE(html.find("Window asked for / 所选时段: 1970-01-01 00:00:00 – 10000-01-01 00:00:00"),
            std::string::npos);
  EXPECT_NE(html.find("2026-12-14 01:00:00 – 2026-12-14 02:00:00"), std::string::npos);

  // 6 s of data in an eleven-day window: eleven days less 6 s without data.
  write("log/ping_u_2026_12_01.csv", lines(7200, 3));
  const Report sparse =
      read({"log/ping_u_2026_12_01.csv"}, dayNumber(2026, 11, 25), dayNumber(2026, 12, 5));
  std::int64_t noData = 0;
  for (const Gap& gap : sparse.targets[0].analysis.gaps) noData += gap.duration();
  EXPECT_EQ(noData, 11 * 86400 - 6);
}

TEST_F(ReportInputs, AWindowWithoutProbesSaysSoAndShowsNothingFromOutside) {
  write("log/ping_t_2026_03_14.csv", lines(3600, 3, "-1.00"));  // an outage on 03-14
  for (const auto& [from, to] :
       {std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>{dayNumber(2026, 3, 1),
                                                                            dayNumber(2026, 3, 10)},
        {std::nullopt, dayNumber(2026, 3, 13)}}) {
    const Report report = read({"log"}, from, to);
    EXPECT_EQ(report.targets[0].analysis.probes, 0);
    EXPECT_EQ(report.windowEnd, (dayNumber(2026, 3, from ? 10 : 13) + 1) * 86400);
    const std::string html = renderHtml(report);
    EXPECT_NE(html.find("No probe in this window"), std::string::npos);
    EXPECT_EQ(html.find("2026-03-14 01:"), std::string::npos);  // the outage
  }
}

// The line stamped just after midnight at the end of a day's file belongs to
// the next day: a window ending that next day keeps it, and with it the end
// of the outage; a window beginning that day holds it alone.
TEST_F(ReportInputs, TheMidnightLineAtTheEndOfADaysFileStaysInTheWindow) {
  write("log/ping_t_2026_03_19.csv",
        "Timestamp,Latency_ms\n23:59:47,5.00\n23:59:50,-1.00\n23:59:53,-1.00\n"
        "23:59:56,-1.00\n23:59:59,-1.00\n00:00:02,-1.00\n");
  const Report report = read({"log"}, std::nullopt, dayNumber(2026, 3, 20));
  ASSERT_EQ(report.targets[0].analysis.outages.size(), 1u);
  EXPECT_EQ(report.targets[0].analysis.outages[0].duration(), 15);
  const Report fromThatDay = read({"log"}, dayNumber(2026, 3, 20));
  const TargetAnalysis& from = fromThatDay.targets[0].analysis;
  EXPECT_EQ(from.probes, 1);
  ASSERT_EQ(from.days.size(), 1u);
  EXPECT_EQ(from.days[0].day, dayNumber(2026, 3, 20));
}

// A log dated 1970 (a clock reset) beside this year's is named and left out,
// instead of stretching every chart over 56 years.
TEST_F(ReportInputs, ALogDatedDecadesAwayIsNamedAndLeftOut) {
  write("log/ping_t_2026_12_14.csv", lines(3600, 100));
  write("log/ping_t_2026_12_13.csv", lines(3600, 100));
  write("log/ping_t_1970_01_01.csv", lines(3600, 100));
  const Report report = read({"log"});
  EXPECT_EQ(report.windowStart, (testDay - 1) * 86400 + 3600);
  ASSERT_EQ(report.farDatedFiles.size(), 1u);
  EXPECT_NE(report.farDatedFiles[0].find("ping_t_1970_01_01.csv"), std::string::npos);
  EXPECT_NE(renderHtml(report).find("dated a year or more away from all the other logs"),
            std::string::npos);
  // Asked for, it is read.
  EXPECT_EQ(read({"log"}, dayNumber(1970, 1, 1)).targets[0].analysis.probes, 300);
}

// Lines at the given times of day ("HH:MM:SS"), each lost (x) or answered (o).
std::string stamped(const std::vector<std::pair<int, char>>& probes) {
  std::string text = "Timestamp,Latency_ms\n";
  for (const auto& [t, result] : probes) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d:%02d:%02d,%s\n", t / 3600, t / 60 % 60, t % 60,
                  result == 'x' ? "-1.00" : "5.00");
    text += line;
  }
  return text;
}

// Probes every 3 s of real time from local `start`, `count` of them, with
// the local clock set back by `back` seconds after `stepAfter` probes.
std::vector<std::pair<int, char>> run(int start, int count, char result, int stepAfter = -1,
                                      int back = 0) {
  std::vector<std::pair<int, char>> probes;
  for (int i = 0; i < count; ++i) {
    probes.push_back({start + 3 * i - (stepAfter >= 0 && i >= stepAfter ? back : 0), result});
  }
  return probes;
}

// Central Europe, with its daylight-saving rules.
class Berlin : public TimeZone {
 public:
  Berlin() : TimeZone(berlinRules) {}
};

// Clocks that jump: the log is read in the order it was written, and
// durations, gaps and runs go by real time.
TEST_F(ReportInputs, ClocksThatJumpNeitherMakeGapsNorSplitOutages) {
  const Berlin zone;
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::pair<int, char>> probes;
    std::size_t gaps;
    std::vector<std::int64_t> outageSeconds;
    std::size_t steps;
  };
  std::vector<std::pair<int, char>> spring = run(2 * 3600 - 15, 9, 'x');
  for (auto& [t, result] : spring) {
    if (t >= 2 * 3600) t += 3600;  // 02:00 never happens: 01:59:57, then 03:00:00
  }
  std::vector<std::pair<int, char>> fall = run(3 * 3600 - 15, 10, 'o');
  for (auto& [t, result] : fall) {
    if (t >= 3 * 3600) t -= 3600;  // 02:59:57 summer time, then 02:00:00 winter time
  }
  for (int i = 4; i < 9; ++i) fall[static_cast<std::size_t>(i)].second = 'x';
  const Case cases[] = {
      {"spring forward", "ping_t_2026_03_29.csv", spring, 0, {27}, 0},
      {"fall back", "ping_t_2026_10_25.csv", fall, 0, {15}, 0},
      {"set back 10 min",
       "ping_t_2026_06_01.csv",
       run(12 * 3600 - 24, 17, 'x', 8, 600),
       0,
       {51},
       1},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "log");
    write("log/" + std::string(c.file), stamped(c.probes));
    const Report report = read({"log"});
    const TargetData& data = report.targets.at(0);
    const auto inside =
        std::count_if(data.analysis.gaps.begin(), data.analysis.gaps.end(), [&](const Gap& gap) {
          return gap.start != report.windowStart && gap.end != report.windowEnd;
        });
    EXPECT_EQ(static_cast<std::size_t>(inside), c.gaps) << c.name;
    std::vector<std::int64_t> durations;
    for (const Outage& o : data.analysis.outages) durations.push_back(o.duration());
    EXPECT_EQ(durations, c.outageSeconds) << c.name;
    EXPECT_EQ(data.clockStepCount, c.steps) << c.name;
  }
  // The step is named on the page, and so is the rule the durations follow.
  const std::string html = renderHtml(read({"log"}));
  EXPECT_NE(html.find("the clock was set back by 10 min at 2026-06-01 11:59:57"),
            std::string::npos);
  EXPECT_NE(html.find("by the daylight-saving rules of the machine that made this report"),
            std::string::npos);
}

// Behind a fixed offset there is no daylight saving: the hour repeated in
// autumn is a step back, named as such, and the run goes on across it.
TEST_F(ReportInputs, AFixedOffsetKnowsNoDaylightSaving) {
  const Berlin zone;
  std::vector<std::pair<int, char>> fall = run(3 * 3600 - 15, 10, 'x');
  for (auto& [t, result] : fall) {
    if (t >= 3 * 3600) t -= 3600;
  }
  write("log/ping_t_2026_10_25.csv", stamped(fall));
  Collection c = collect({.paths = {(root_ / "log").string()}, .zone = {.fixedOffset = 3600}});
  ASSERT_EQ(c.targets.size(), 1u);
  EXPECT_EQ(c.targets[0].clockStepCount, 1u);
  ASSERT_EQ(c.targets[0].analysis.outages.size(), 1u);
  EXPECT_EQ(c.targets[0].analysis.outages[0].duration(), 30);
}

// Away from UTC the real timeline and the logged times differ by the
// offset: a router that answered all through a public host's outage still
// kept answering, and one with a loss in it did not.
TEST_F(ReportInputs, WhoKeptAnsweringHoldsAwayFromUtc) {
  const Berlin zone;
  // 10:00:00 to 10:01:57; the public host loses 8 probes from 10:00:36, one
  // router answers them all, the other loses one meanwhile.
  const auto withLost = [](int from, int count) {
    auto probes = run(10 * 3600, 40, 'o');
    for (int i = from; i < from + count; ++i) probes[static_cast<std::size_t>(i)].second = 'x';
    return probes;
  };
  write("log/ping_8_8_8_8_2026_12_14.csv", stamped(withLost(12, 8)));
  write("log/ping_192_168_1_1_2026_12_14.csv", stamped(withLost(0, 0)));
  write("log/ping_192_168_1_2_2026_12_14.csv", stamped(withLost(15, 1)));
  const Report report = read({"log"});
  ASSERT_EQ(report.incidents.size(), 1u);
  const Incident& incident = report.incidents[0];
  ASSERT_EQ(report.targets.size(), 3u);
  std::vector<std::string> answering;
  for (const std::size_t i : incident.answering) answering.push_back(report.targets[i].nameTarget);
  EXPECT_EQ(answering, (std::vector<std::string>{"192_168_1_1"}));
  ASSERT_EQ(incident.partly.size(), 1u);
  EXPECT_EQ(report.targets[incident.partly[0].series].nameTarget, "192_168_1_2");
  EXPECT_EQ(incident.partly[0].answered, incident.partly[0].probes - 1);
}

TEST_F(ReportInputs, FiguresDoNotDependOnTheThreads) {
  for (int target = 0; target < 5; ++target) {
    for (int d = 10; d < 14; ++d) {
      write("log/ping_t" + std::to_string(target) + "_2026_12_" + std::to_string(d) + ".csv",
            lines(3600 * target, 500, target % 2 ? "-1.00" : "7.00"));
    }
  }
  const std::string one = renderJson(read({"log"}, {}, {}, 1));
  EXPECT_EQ(renderJson(read({"log"}, {}, {}, 4)), one);
  EXPECT_EQ(renderJson(read({"log"}, {}, {}, 2)), one);
}

TEST_F(ReportInputs, UnreadablePathsAreNamedWithTheReason) {
  write("log/ping_t_2026_12_14.csv", lines(3600, 3));
  fs::create_symlink("loop", root_ / "loop");
  const Report report = read({"log", "missing", "loop"});
  EXPECT_EQ(report.targets.size(), 1u);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("missing: No such file or directory"), std::string::npos);
  EXPECT_NE(problems[1].find("loop: Too many levels of symbolic links"), std::string::npos);
}

// A finished trace's block of 203.0.113.7.
RouteBlock traceBlock(const std::string& date, const std::string& time, TraceReason reason,
                      const char* output) {
  return {date,
          time,
          "+08:00",
          reason,
          "203.0.113.7",
          "203.0.113.7",
          "",
          "traceroute -n -q 1 -w 1 -m 15 203.0.113.7",
          output,
          time,
          TraceEnd::finished,
          0,
          ""};
}

// A page that cannot be written whole (here a file size limit, as a disk
// that fills) leaves the old one as it was and no temporary file behind.
TEST_F(ReportInputs, AFailedWriteLeavesTheOldPageAndNoTemporaryFile) {
  const fs::path page = write("page.html", "old page");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string failure = writeOutput(page, std::string(100000, 'x'));
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(failure.empty());
  std::ifstream old(page);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old page");
  for (const auto& entry : fs::directory_iterator(root_)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

// Route traces beside the logs: the outage trace that began in the outage
// says where the path broke, with the day's baseline for the normal path; the
// incident table, the headline and the JSON give it.
TEST_F(ReportInputs, RouteTracesSayWhereThePathBroke) {
  // 10:00:00 answered for a minute, then 20 lost probes from 10:01:00.
  write("log/ping_203_0_113_7_2026_12_14.csv", lines(10 * 3600, 20) +
                                                   lines(10 * 3600 + 60, 20, "-1.00").substr(21) +
                                                   lines(10 * 3600 + 120, 20).substr(21));
  const auto block = [](const char* time, TraceReason reason, const char* output) {
    RouteBlock b = traceBlock("2026-12-14", time, reason, output);
    b.endTime = "10:01:10";
    return routeBlockText(b);
  };
  write("log/route_203_0_113_7_2026_12_14.txt",
        block("10:00:00", TraceReason::baseline,
              " 1  192.168.1.1  1 ms\n 2  100.64.0.1  5 ms\n 3  203.0.113.7  9 ms\n") +
            block("10:01:03", TraceReason::outage,
                  " 1  192.168.1.1  1 ms\n 2  100.64.0.1  5 ms\n 3  *\n") +
            "stray line\n");
  const Report report = read({"log"});
  ASSERT_EQ(report.targets.size(), 1u);
  ASSERT_EQ(report.targets[0].routeTraces.size(), 2u);
  ASSERT_EQ(report.targets[0].analysis.outages.size(), 1u);
  const auto& outage = report.targets[0].analysis.outages[0];
  const RouteFinding finding = routeFinding(report.targets[0], outage.start, outage.end);
  ASSERT_NE(finding.trace, nullptr);
  EXPECT_EQ(finding.english,
            "a route trace 3 s into it: the last hop that answered was hop 2, 100.64.0.1 (a shared "
            "address: inside the ISP's network); nothing answered from hop 3 on; hop 3, "
            "203.0.113.7, answered at 10:00 and not during the outage; at 10:00 the route reached "
            "the target in 3 hops");
  EXPECT_EQ(
      finding.chinese,
      "中断开始 3 秒 后的路由跟踪：最后应答的是第 2 跳 100.64.0.1（共享地址：在运营商的网络内）；"
      "从第 3 跳起再无应答；第 3 跳 203.0.113.7 在 10:00 有应答，中断期间没有；10:00 时路由经 3 "
      "跳到达目标");
  EXPECT_EQ(report.notLogFiles,
            std::vector<std::string>{
                "route_203_0_113_7_2026_12_14.txt (1 line(s) that are no route trace)"});
  EXPECT_NE(
      headline(report).english.find("; a route trace 3 s into it: the last hop that answered"),
      std::string::npos)
      << headline(report).english;
  const std::string html = renderHtml(report);
  EXPECT_NE(html.find("the last hop that answered was hop 2, 100.64.0.1"), std::string::npos);
  EXPECT_NE(html.find("<details><summary>trace"), std::string::npos);
  EXPECT_NE(html.find("<svg class=\"route\""), std::string::npos);
  EXPECT_NE(renderJson(report).find("\"state\": \"complete\", \"lastAnsweringHop\": 2"),
            std::string::npos);
  EXPECT_EQ(report.loggedUtcOffsets, std::vector<std::string>{"+08:00"});
  EXPECT_NE(html.find("Its route files record its offset from UTC as +08:00"), std::string::npos);
}

// A host name target is shown as it was typed where a route file names it.
TEST_F(ReportInputs, RouteFilesGiveAHostNameItsOwnSpelling) {
  write("log/ping_www_example_com_2026_12_14.csv", lines(10 * 3600, 5));
  RouteBlock b{"2026-12-14",
               "10:00:03",
               "+08:00",
               TraceReason::baseline,
               "https://www.example.com/status",
               "203.0.113.7",
               "",
               "traceroute -n -q 1 -w 1 -m 15 203.0.113.7",
               " 1  203.0.113.7  1 ms\n",
               "10:00:04",
               TraceEnd::finished,
               0,
               ""};
  write("log/route_www_example_com_2026_12_14.txt", routeBlockText(b));
  const Report report = read({"log"});
  ASSERT_EQ(report.targets.size(), 1u);
  EXPECT_EQ(report.targets[0].analysis.target, "www.example.com");
  EXPECT_EQ(report.targets[0].analysis.name, "www.example.com");
}

// Route files are found beside a CSV given alone too; copies of one are
// merged block by block, a block repeated counts once, and a route file of
// a target without a log is named.
TEST_F(ReportInputs, RouteFilesAreReadAsTheirLogsAre) {
  const std::string csv = lines(10 * 3600, 20) + lines(10 * 3600 + 60, 20, "-1.00").substr(21) +
                          lines(10 * 3600 + 120, 20).substr(21);
  write("log/ping_203_0_113_7_2026_12_14.csv", csv);
  write("copy/ping_203_0_113_7_2026_12_14.csv", csv);
  const char* path = " 1  192.168.1.1  1 ms\n 2  100.64.0.1  5 ms\n 3  203.0.113.7  9 ms\n";
  const std::string baseline =
      routeBlockText(traceBlock("2026-12-14", "10:00:00", TraceReason::baseline, path));
  const std::string outage = routeBlockText(
      traceBlock("2026-12-14", "10:01:03", TraceReason::outage, " 1  192.168.1.1  1 ms\n 2  *\n"));
  write("log/route_203_0_113_7_2026_12_14.txt", baseline);
  write("copy/route_203_0_113_7_2026_12_14.txt", baseline + outage);
  write("log/route_198_51_100_9_2026_12_14.txt", baseline);

  const Report both = read({"log", "copy"});
  ASSERT_EQ(both.targets.size(), 1u);
  ASSERT_EQ(both.targets[0].routeTraces.size(), 2u);  // the baseline once, and the outage trace
  EXPECT_EQ(both.targets[0].routeTraces[1].block.reason, TraceReason::outage);
  EXPECT_EQ(both.notLogFiles, std::vector<std::string>{"route_198_51_100_9_2026_12_14.txt (route "
                                                       "traces of a target with no log here)"});

  const Report alone = read({"copy/ping_203_0_113_7_2026_12_14.csv"});
  ASSERT_EQ(alone.targets.size(), 1u);
  EXPECT_EQ(alone.targets[0].routeTraces.size(), 2u);
}

// A month of baselines every ten minutes and one outage a day, far more
// than the page keeps: every outage trace is kept with the day's latest
// baseline before it, the rest fills the room left, and the page says how
// many were left out.
TEST_F(ReportInputs, TheTraceLimitKeepsWhatMatters) {
  for (int day = 1; day <= 30; ++day) {
    char date[16], name[64];
    std::snprintf(date, sizeof date, "2026-11-%02d", day);
    std::snprintf(name, sizeof name, "log/ping_203_0_113_7_2026_11_%02d.csv", day);
    write(name, lines(0, 2));
    std::string route;
    for (int minute = 0; minute < 23 * 60; minute += 10) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:00", minute / 60, minute % 60);
      route +=
          routeBlockText(traceBlock(date, time, TraceReason::baseline, " 1  203.0.113.7  1 ms\n"));
    }
    route += routeBlockText(traceBlock(date, "23:30:00", TraceReason::outage, " 1  *\n"));
    std::snprintf(name, sizeof name, "log/route_203_0_113_7_2026_11_%02d.txt", day);
    write(name, route);
  }
  const Report report = read({"log"}, dayNumber(2026, 11, 1), dayNumber(2026, 11, 30));
  ASSERT_EQ(report.targets.size(), 1u);
  const TargetData& data = report.targets[0];
  ASSERT_EQ(data.routeTraces.size(), TargetData::maxRouteTraces);
  EXPECT_EQ(data.routeTracesLeftOut, 30u * 139 - TargetData::maxRouteTraces);
  std::size_t outages = 0;
  for (std::size_t i = 0; i < data.routeTraces.size(); ++i) {
    if (data.routeTraces[i].block.reason != TraceReason::outage) continue;
    ++outages;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(data.routeTraces[i - 1].block.time, "22:50:00");  // the day's latest baseline
    EXPECT_EQ(data.routeTraces[i - 1].block.date, data.routeTraces[i].block.date);
  }
  EXPECT_EQ(outages, 30u);
  EXPECT_NE(renderHtml(report).find("2170 route trace(s) in the window are not listed"),
            std::string::npos);
}

}  // namespace
}  // namespace ombrilo::report
