// The console and the disk as the probing thread serves them: a console
// that stops reading is a pipe nobody reads, a disk that stops answering is
// a writer held at a gate. Nothing that hands them lines waits.
#include "run/monitor_outputs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

#include "records/log_format.h"
#include "run/console_texts.h"
#include "unit/working_directory.h"

namespace ombrilo {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Kind = ConsoleBacklog::Kind;

std::string drain(ConsoleBacklog& lines) {
  std::string shown;
  for (std::string text; !(text = lines.takeNext()).empty();) shown += text;
  return shown;
}

TEST(ConsoleBacklog, KeepsTheNewestLinesAndNeverThoseThatMustBeShown) {
  ConsoleBacklog lines(3);
  lines.add("banner\n", Kind::kept);
  for (const char* text : {"r1\n", "r2\n", "r3\n", "r4\n"}) lines.add(text, Kind::result);
  EXPECT_EQ(drain(lines), "banner\n" + linesNotShownLine(2) + "r3\nr4\n");
  // Room again: nothing is dropped or merged.
  lines.add("e\n", Kind::error);
  lines.add("e\n", Kind::error);
  EXPECT_EQ(drain(lines), "e\ne\n");
}

// A held console fills with the same error line for every probe (a disk
// that is full): kept once with its count, the results keep their room.
TEST(ConsoleBacklog, RepeatedErrorsOfAHeldConsoleAreKeptOnceWithTheirCount) {
  ConsoleBacklog lines(4);
  for (int probe = 1; probe <= 6; ++probe) {
    lines.add("Error writing log file: x: No space left on device\n", Kind::error);
    lines.add("r" + std::to_string(probe) + "\n", Kind::result);
  }
  // Three results gave way; the error waits once, before the last result.
  EXPECT_EQ(drain(lines),
            linesNotShownLine(3) + "r4\nr5\n" +
                sameErrorLine("Error writing log file: x: No space left on device\n", 6) + "r6\n");
  EXPECT_EQ(sameErrorLine("E: x\n", 4), "E: x (the same error for 4 probes)\n");
}

// Stands in for a disk that stops answering until opened.
class Gate {
 public:
  explicit Gate(bool open) : open_(open) {}
  void passThrough() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_;
};

// A console that reads only when asked to: a pipe of one page.
class Console {
 public:
  Console() {
    if (pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    fcntl(fds_[1], F_SETPIPE_SZ, 4096);
  }
  ~Console() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int input() const { return fds_[1]; }
  std::string read() {
    char buffer[65536];
    for (ssize_t count; (count = ::read(fds_[0], buffer, sizeof buffer)) > 0;) {
      shown_.append(buffer, static_cast<std::size_t>(count));
    }
    return shown_;
  }

 private:
  int fds_[2];
  std::string shown_;
};

StampedProbe probeAt(int second) { return {{2026, 12, 14, 10, 0, second}, 23, true}; }

std::string logFile() {
  std::ifstream file("log/ping_10_0_0_1_2026_12_14.csv", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first probe whose log line fails: its error line comes first, and the
// result line follows at once, not half a second later.
// What passes between the monitor and its writer process arrives as it was
// sent, each kind as itself, however the bytes are cut.
TEST(DiskMessages, EveryKindArrivesAsItWasSent) {
  std::vector<DiskRequest> sent = {
      DiskRequest::forProbe({{2026, 12, 18, 23, 59, 59}, 23.5, true}),
      DiskRequest::forRoute("2026-12-18", "trace ...\n| 1  198.51.100.1\n"),
      DiskRequest::forConsole("[23:59:59] PASS: 23ms\n"),
  };
  std::string bytes;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    sent[i].sequence = i + 1;
    bytes += encode(sent[i]);
  }
  MessageReader reader;
  std::vector<DiskRequest> requests;
  for (const char& byte : bytes) {
    reader.feed({&byte, 1});
    while (auto request = reader.nextRequest()) requests.push_back(std::move(*request));
  }
  ASSERT_EQ(requests.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(requests[i].kind, sent[i].kind);
    EXPECT_EQ(requests[i].sequence, sent[i].sequence);
    EXPECT_EQ(requests[i].date, sent[i].date);
    EXPECT_EQ(requests[i].text, sent[i].text);
  }
  EXPECT_EQ(requests[0].probe.stamp.second, 59);
  EXPECT_EQ(requests[0].probe.latency, 23.5);
  EXPECT_TRUE(requests[0].probe.isSuccess);

  MessageReader replies;
  replies.feed(encode(DiskReply{DiskRequest::Kind::console, 3, "Error writing log file: x\n"}));
  const std::optional<DiskReply> reply = replies.nextReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, DiskRequest::Kind::console);
  EXPECT_EQ(reply->sequence, 3u);
  EXPECT_EQ(reply->errorLines, "Error writing log file: x\n");
}

TEST(MonitorOutputs, AnErrorLineComesBeforeItsProbesResultLine) {
  const WorkingDirectory directory;
  std::ofstream("log") << "a file where the folder should be";
  Console console;
  ConsoleOutput screen(consoleBacklog, console.input());
  DiskWriter disk("10.0.0.1", [] {});
  MonitorOutputs outputs(screen, disk, "10.0.0.1");
  const auto start = Clock::now();
  outputs.record(probeAt(3), "[10:00:03] PASS: 23ms\n");
  while (console.read().find("PASS") == std::string::npos && Clock::now() - start < 5s) {
    outputs.serveUntil(Clock::now() + 10ms);
  }
  EXPECT_LT(Clock::now() - start, 400ms);
  const std::string shown = console.read();
  EXPECT_TRUE(shown.starts_with("Error opening log file: ")) << shown;
  EXPECT_TRUE(shown.ends_with("\n[10:00:03] PASS: 23ms\n")) << shown;
}

// A disk that stops answering: result lines show half a second after the
// first probe of the stall and at once after it, and at the end of the pause
// the console says how many probes the log is missing; the writer writes
// them, with their own stamps, once the disk answers.
TEST(MonitorOutputs, ADiskThatStopsAnsweringHoldsUpNeitherTheConsoleNorTheStop) {
  const WorkingDirectory directory;
  Gate gate(false);
  Console console;
  ConsoleOutput screen(consoleBacklog, console.input());
  {
    DiskWriter disk("10.0.0.1", [&] { gate.passThrough(); });
    MonitorOutputs outputs(screen, disk, "10.0.0.1");
    auto recorded = Clock::now();
    outputs.record(probeAt(3), "r3\n");
    outputs.serveUntil(Clock::now() + 700ms);
    EXPECT_EQ(console.read(), "r3\n");
    for (int second = 6; second <= 9; second += 3) {
      recorded = Clock::now();
      outputs.record(probeAt(second), "r" + std::to_string(second) + "\n");
      outputs.serveUntil(Clock::now() + 1ms);
      EXPECT_LT(Clock::now() - recorded, 100ms);
    }
    EXPECT_EQ(console.read(), "r3\nr6\nr9\n");

    const auto stopped = Clock::now();
    EXPECT_FALSE(outputs.finish("report\n", 1500ms));
    EXPECT_LT(Clock::now() - stopped, 2s);
    EXPECT_EQ(console.read(),
              "r3\nr6\nr9\nreport\n" + linesNotWrittenLine(logPathOf("10.0.0.1", "2026_12_14"), 3));
    gate.open();
  }
  EXPECT_EQ(logFile(), "Timestamp,Latency_ms\n10:00:03,23.00\n10:00:06,23.00\n10:00:09,23.00\n");
}

// A console that stopped reading (Ctrl+S, a QuickEdit selection, a pager
// nobody scrolls) keeps the newest lines; the log goes on meanwhile, and the
// pause ends on time.
TEST(MonitorOutputs, AConsoleThatStopsReadingHoldsUpNeitherTheLogNorTheStop) {
  const WorkingDirectory directory;
  Console console;
  ConsoleOutput screen(consoleBacklog, console.input());
  DiskWriter disk("10.0.0.1", [] {});
  MonitorOutputs outputs(screen, disk, "10.0.0.1");
  const std::string filler(4095, '.');
  outputs.show(filler + "\n");  // the pipe is full
  const int lines = static_cast<int>(consoleBacklog) + 50;
  for (int n = 0; n < lines; ++n) {
    outputs.record(probeAt(3), "line " + std::to_string(n) + "\n");
    outputs.serveUntil(Clock::now() + 1ms);
  }
  const auto stopped = Clock::now();
  EXPECT_FALSE(outputs.finish("report\n", 300ms));
  EXPECT_LT(Clock::now() - stopped, 2s);
  EXPECT_EQ(logFile().size(), csvHeader.size() + lines * std::string("10:00:03,23.00\n").size());

  // Read again: the line that was being written, then the newest lines, the
  // report in its place among them.
  std::string expected = filler + "\nline 0\n" + linesNotShownLine(50);
  for (int n = 51; n < lines; ++n) expected += "line " + std::to_string(n) + "\n";
  std::string shown;
  for (const auto until = Clock::now() + 5s; Clock::now() < until;) {
    shown = console.read();
    if (screen.waitUntilWritten(Clock::now() + 10ms) && shown.ends_with("report\n")) break;
  }
  EXPECT_EQ(shown, expected + "report\n");
}

}  // namespace
}  // namespace ombrilo
