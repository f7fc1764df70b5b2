// The real ombrilo.exe under Wine: console bytes through a pipe, the CSV log,
// the search rules and the quoting of the target, against a fake ping.exe;
// and against Wine's own ping.exe on loopback (WinePing.*, in the namespace
// that support/with_loopback_namespace.sh makes).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "integration/monitor_session.h"

namespace ombrilo::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view banner =
    "====================================================\n"
    "    Ombrilo - Tessaline\n"
    "    v1.7.0 | Auto-Date-Rolling | No-Admin\n"
    "====================================================\n";

std::string windowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

class Wine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing;
    if (!fs::exists(wine)) missing = "wine64 (package wine64), not found at " + wine;
    if (!fs::exists(OMBRILO_EXE) || !fs::exists(FAKE_PING_EXE)) {
      missing += (missing.empty() ? "" : " and ") +
                 std::string(
                     "the Windows build (cmake --preset windows; package "
                     "g++-mingw-w64-x86-64-posix)");
    }
    if (!missing.empty()) GTEST_SKIP() << "needs " << missing;
    fs::copy_file(FAKE_PING_EXE, scratch.bin() / "ping.exe");
  }

  // ombrilo.exe with `arguments`; `searchDirectory` goes first on Wine's PATH.
  SessionOptions options(std::vector<std::string> arguments, const fs::path& searchDirectory,
                         std::vector<std::string> environment = {},
                         bool routeTraces = false) const {
    const char* prefix = std::getenv("OMBRILO_WINEPREFIX");
    // Wine's own tracert would trace the targets for real: route traces only
    // where a fake tracert.exe comes first.
    if (!routeTraces) environment.push_back("OMBRILO_ROUTE_TRACE=off");
    environment.insert(environment.end(), {"WINEPREFIX=" + std::string(prefix ? prefix : ""),
                                           "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
                                           "LANG=C.UTF-8", "HOME=" + scratch.root.string()});
    if (!searchDirectory.empty()) environment.push_back("WINEPATH=" + windowsPath(searchDirectory));
    arguments.insert(arguments.begin(), OMBRILO_EXE);
    return {.arguments = arguments,
            .searchPath = "/usr/bin:/bin",
            .environment = environment,
            .program = wine};
  }

  Scratch scratch;
  const std::string wine = [] {
    const char* configured = std::getenv("OMBRILO_WINE64");
    return std::string(configured ? configured : "/usr/lib/wine/wine64");
  }();
};

TEST_F(Wine, ConsoleBytesAndCsvThroughAPipe) {
  MonitorSession session(scratch, options({"https://127.0.0.1/x", "more"}, scratch.bin()));
  ASSERT_TRUE(session.waitFor("PASS", 2, 60s)) << session.output();
  session.signal(SIGINT);  // Wine turns it into CTRL_C_EVENT
  ASSERT_TRUE(session.waitFor("Done. 5s exiting...\n"));
  const auto reportShown = session.lastOutputAt();
  EXPECT_TRUE(exitedWithZero(session.waitForExit()));
  EXPECT_GE(std::chrono::steady_clock::now() - reportShown, 4500ms);
  EXPECT_EQ(withoutStamps(session.output()),
            std::string(banner) +
                "\n>>> Monitoring: 127.0.0.1\n>>> Press Ctrl+C to Stop. \n"
                "----------------------------------------------------\n"
                "[T] PASS: 23ms\n[T] PASS: 23ms\n"
                "\n\n================ STATISTICS / 统计报告 ===============\n"
                "Target / 目标: 127.0.0.1\n"
                "Packets / 数据包: Sent=2, Recv=2, Loss=0.0%\n"
                "Latency / 延迟: Min=23ms, Max=23ms, Avg=23.0ms\n"
                "====================================================\n"
                "Done. 5s exiting...\n");
  const auto csv = readFile(onlyLogFile(scratch));
  ASSERT_TRUE(csv);
  EXPECT_EQ(withoutTimes(*csv), "Timestamp,Latency_ms\nT,23.00\nT,23.00\n");
  const auto records = scratch.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(recordedArguments(records[0]),
            (std::vector<std::string>{"-n", "1", "-w", "1500", "127.0.0.1"}));
}

TEST_F(Wine, PromptAndChineseOutput) {
  // "来自 127.0.0.1 的回复: 字节=32 时间<1ms TTL=128" in GBK
  const auto reply = scratch.writeFile("reply",
                                       "\xc0\xb4\xd7\xd4 127.0.0.1 \xb5\xc4\xbb\xd8\xb8\xb4: "
                                       "\xd7\xd6\xbd\xda=32 \xca\xb1\xbc\xe4<1ms TTL=128\r\n");
  SessionOptions withPrompt = options({}, scratch.bin(), {"FAKE_PING_REPLY=" + reply.string()});
  withPrompt.standardInput = "  \xe4\xb8\xad\xe6\x96\x87.example a\"b \r\n";
  MonitorSession session(scratch, withPrompt);
  ASSERT_TRUE(session.waitFor("PASS: 1ms\n", 1, 60s)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(
      session.output().find("监控目标 (回车默认 223.5.5.5): \n>>> Monitoring: 中文.example a\"b\n"),
      std::string::npos)
      << session.output();
  EXPECT_EQ(recordedArguments(scratch.records().at(0)).back(), "中文.example a\"b");
}

// NTFS would read the ':' of an IPv6 address as the start of an alternate
// data stream and hide every line in it: the name gets '_' instead, and the
// report reads the file.
TEST_F(Wine, AnIpv6TargetsLogIsAPlainFileTheReportReads) {
  MonitorSession session(scratch, options({"2400:3200::1"}, scratch.bin()));
  ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 1, 60s)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  const fs::path log = onlyLogFile(scratch);
  EXPECT_TRUE(log.filename().string().starts_with("ping_2400_3200__1_")) << log;
  EXPECT_EQ(withoutTimes(*readFile(log)), "Timestamp,Latency_ms\nT,23.00\n");

  SessionOptions report = options({}, {});
  report.arguments.front() = OMBRILO_REPORT_EXE;
  MonitorSession reading(scratch, report);
  EXPECT_TRUE(exitedWithZero(reading.waitForExit(60s))) << reading.output();
  EXPECT_NE(reading.output().find("2400_3200__1: 1 probes, 0 lost"), std::string::npos)
      << reading.output();
}

// Names outside the ANSI code page (a target typed in Chinese, a stray file)
// are read by their wide paths and shown in UTF-8.
TEST_F(Wine, TheReportReadsFileNamesOutsideTheAnsiCodePage) {
  scratch.writeFile("work/日志/ping_例子_测试_2026_12_14.csv",
                    "Timestamp,Latency_ms\n10:00:00,5.00\n");
  scratch.writeFile("work/日志/ping_全部超时_2026_12_14.csv",
                    "Timestamp,Latency_ms\n10:00:00,-1.00\n");
  scratch.writeFile("work/日志/新建文本文档 ✓.txt", "");
  // Arguments outside the ANSI code page too: a folder and a label in Chinese.
  SessionOptions report =
      options({"--json", "figures.json", "--label", "例子_测试=路由器 / Router", "日志"}, {});
  report.arguments.front() = OMBRILO_REPORT_EXE;
  MonitorSession reading(scratch, report);
  EXPECT_TRUE(exitedWithZero(reading.waitForExit(60s))) << reading.output() << reading.errors();
  // The console summary goes out as the monitor's lines do: UTF-8 to a pipe.
  EXPECT_NE(reading.output().find("\n全部超时: 1 probes, 1 lost (100.00%), p95 –, "),
            std::string::npos)
      << reading.output();
  const auto json = readFile(scratch.work() / "figures.json");
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("\"fileNameTarget\": \"例子_测试\""), std::string::npos) << *json;
  EXPECT_NE(json->find("新建文本文档 ✓.txt"), std::string::npos) << *json;
  EXPECT_NE(json->find("\"label\": \"路由器 / Router\""), std::string::npos) << *json;
}

// The ZIP a Windows user downloads, unpacked into a folder whose name has
// Chinese characters and a space, used as a double-click would: the monitor
// writes its log beside itself, and the report makes its page there.
TEST_F(Wine, ThePackageWorksFromAFolderWithChineseAndASpace) {
  if (!fs::exists(OMBRILO_PACKAGE)) {
    GTEST_SKIP() << "needs the Windows package (cmake --build --preset windows --target package)";
  }
  const fs::path folder = scratch.root / "下载 Ombrilo";
  fs::create_directories(folder);
  ASSERT_EQ(std::system(("cd '" + folder.string() + "' && cmake -E tar xf '" +
                         std::string(OMBRILO_PACKAGE) + "'")
                            .c_str()),
            0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"README.txt", "ombrilo-report.exe", "ombrilo.exe",
                                             "使用说明.txt"}));
  const auto guide = readFile(folder / "使用说明.txt");
  ASSERT_TRUE(guide);
  EXPECT_TRUE(guide->starts_with("\xEF\xBB\xBF")) << "Notepad needs the byte order mark";
  EXPECT_NE(guide->find("shell:startup"), std::string::npos);

  SessionOptions monitor = options({"127.0.0.1"}, scratch.bin());
  monitor.arguments.front() = (folder / "ombrilo.exe").string();
  monitor.workingDirectory = folder;
  {
    MonitorSession session(scratch, monitor);
    ASSERT_TRUE(session.waitFor("PASS: 23ms\n", 1, 60s)) << session.output();
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitForReport());
  }
  std::size_t logs = 0;
  for (const auto& entry : fs::directory_iterator(folder / "log")) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("ping_127_0_0_1_"));
    ++logs;
  }
  EXPECT_EQ(logs, 1u);

  SessionOptions report = options({}, {});
  report.arguments.front() = (folder / "ombrilo-report.exe").string();
  report.workingDirectory = folder;
  MonitorSession reading(scratch, report);
  EXPECT_TRUE(exitedWithZero(reading.waitForExit(60s))) << reading.output() << reading.errors();
  const auto page = readFile(folder / "ombrilo-report.html");
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("127.0.0.1"), std::string::npos);
}

// tracert writes in the console code page: a fake one prints Chinese GBK
// output (the fake ping prints it too, so every probe fails and the second
// loss starts an outage trace). The route file holds it in UTF-8, and the
// report reads its hops.
TEST_F(Wine, AChineseTraceIsWrittenInUtf8AndTheReportReadsIt) {
  fs::copy_file(FAKE_PING_EXE, scratch.bin() / "tracert.exe");
  const auto output = scratch.writeFile(
      "tracert",
      "\r\n\xcd\xa8\xb9\xfd\xd7\xee\xb6\xe0 15 \xb8\xf6\xd4\xbe\xb5\xe3\xb8\xfa\xd7\xd9"
      "\xb5\xbd 127.0.0.1 \xb5\xc4\xc2\xb7\xd3\xc9\r\n\r\n"
      "  1    <1 \xba\xc1\xc3\xeb   <1 \xba\xc1\xc3\xeb   <1 \xba\xc1\xc3\xeb 127.0.0.1\r\n"
      "  2     *        *        *     \xc7\xeb\xc7\xf3\xb3\xac\xca\xb1\xa1\xa3\r\n\r\n"
      "\xb8\xfa\xd7\xd9\xcd\xea\xb3\xc9\xa1\xa3\r\n");
  {
    MonitorSession session(scratch, options({"127.0.0.1"}, scratch.bin(),
                                            {"FAKE_PING_REPLY=" + output.string()}, true));
    ASSERT_TRUE(session.waitFor("FAIL", 3, 60s)) << session.output();
    session.signal(SIGINT);
    ASSERT_TRUE(session.waitForReport());
  }
  std::optional<std::string> routeFile;
  for (const auto& entry : fs::directory_iterator(scratch.work() / "log")) {
    if (entry.path().filename().string().starts_with("route_127_0_0_1_"))
      routeFile = readFile(entry.path());
  }
  ASSERT_TRUE(routeFile);
  EXPECT_NE(routeFile->find("outage target=\"127.0.0.1\" address=\"127.0.0.1\" command=\"tracert "
                            "-d -h 15 -w 500 -4 127.0.0.1\"\n"),
            std::string::npos)
      << *routeFile;
  EXPECT_NE(routeFile->find("|   2     *        *        *     请求超时。\n"), std::string::npos)
      << *routeFile;
  EXPECT_EQ(routeFile->find('\r'), std::string::npos);

  SessionOptions report = options({"--json", "figures.json"}, {});
  report.arguments.front() = OMBRILO_REPORT_EXE;
  MonitorSession reading(scratch, report);
  EXPECT_TRUE(exitedWithZero(reading.waitForExit(60s))) << reading.output() << reading.errors();
  const auto json = readFile(scratch.work() / "figures.json");
  ASSERT_TRUE(json);
  EXPECT_NE(json->find("\"lastAnsweringHop\": 1"), std::string::npos) << *json;
}

// Windows sends log-off and shutdown events only to the console handlers of
// processes that have not loaded USER32 (SHELL32 would load it).
TEST_F(Wine, User32IsNeverLoaded) {
  SessionOptions traced = options({"-t"}, scratch.bin());  // "-t" starts no ping
  for (std::string& entry : traced.environment) {
    if (entry.starts_with("WINEDEBUG=")) entry = "WINEDEBUG=+pid,+loaddll";
  }
  MonitorSession session(scratch, traced);
  ASSERT_TRUE(session.waitFor("FAIL", 1, 60s)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  session.waitForExit(1s);  // the rest of standard error
  // "0020:0024:trace:loaddll:..." : the process's own loads carry its id first.
  std::string pid;
  std::istringstream lines(session.errors());
  for (std::string line; pid.empty() && std::getline(lines, line);) {
    if (line.find(":trace:loaddll:") != std::string::npos &&
        line.find("ombrilo.exe") != std::string::npos) {
      pid = line.substr(0, line.find(':'));
    }
  }
  ASSERT_FALSE(pid.empty()) << session.errors();
  lines = std::istringstream(session.errors());
  int loads = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(pid + ":")) continue;
    ++loads;
    EXPECT_EQ(line.find("user32"), std::string::npos) << line;
    EXPECT_EQ(line.find("shell32"), std::string::npos) << line;
  }
  EXPECT_GE(loads, 2);
}

struct SearchCase {
  const char* name;
  bool pingInWork;
  bool workFirstOnPath;
  std::string target;
  bool started;
};

class WineSearch : public Wine, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(WineSearch, WhatIsStarted) {
  if (GetParam().pingInWork) fs::copy_file(FAKE_PING_EXE, scratch.work() / "ping.exe");
  const fs::path first = GetParam().workFirstOnPath ? scratch.work() : scratch.bin();
  MonitorSession session(
      scratch, options({GetParam().target}, GetParam().pingInWork ? first : scratch.bin()));
  ASSERT_TRUE(session.waitFor("\n[", 1, 60s)) << session.output();
  ASSERT_TRUE(session.waitFor("\n", 9, 10s));  // through the first result line
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_EQ(scratch.records().empty(), !GetParam().started) << session.output();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WineSearch,
    ::testing::Values(
        // the working directory's copy is a different file from the one on PATH
        SearchCase{"WorkingDirectoryCopyIsNotStarted", true, false, "127.0.0.1", false},
        SearchCase{"WorkingDirectoryIsAlsoFirstOnPath", true, true, "127.0.0.1", true},
        SearchCase{"TargetThatLooksLikeAnOption", false, false, "-t", false}),
    [](const auto& row) { return row.param.name; });

// Wine's own ping.exe: "Reply from 127.0.0.1: bytes=32 time<1ms TTL=64".
class WinePing : public Wine {
 protected:
  void SetUp() override {
    if (std::getenv("OMBRILO_LOOPBACK_NAMESPACE") == nullptr) {
      GTEST_SKIP() << "run through support/with_loopback_namespace.sh";
    }
    Wine::SetUp();
  }
};

TEST_F(WinePing, LoopbackAnswers) {
  MonitorSession session(scratch, options({"127.0.0.1"}, {}));
  ASSERT_TRUE(session.waitFor("\n[", 1, 60s)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(session.output().find("Sent=1, Recv=1, Loss=0.0%"), std::string::npos)
      << session.output();
}

TEST_F(WinePing, DroppedEchoRequestsFail) {
  MonitorSession session(scratch, options({"127.0.0.2"}, {}));
  ASSERT_TRUE(session.waitFor("FAIL / 超时 ❌\n", 1, 60s)) << session.output();
  session.signal(SIGINT);
  ASSERT_TRUE(session.waitForReport());
  EXPECT_NE(session.output().find("Recv=0, Loss=100.0%"), std::string::npos) << session.output();
}

}  // namespace
}  // namespace ombrilo::testing
