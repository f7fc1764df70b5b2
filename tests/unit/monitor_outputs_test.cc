// The console and the log behind their queues, with a console and a disk
// that stop answering on command: nothing that hands them lines waits.
#include "run/monitor_outputs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>

#include "run/console_texts.h"
#include "unit/working_directory.h"

namespace ombrilo {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Stands in for an output that stops taking what it is given until opened.
class Gate {
 public:
  explicit Gate(bool open) : open_(open) {}

  void passThrough() {
    std::unique_lock lock(mutex_);
    ++arrivals_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void waitForArrivals(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrivals_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_;
  int arrivals_ = 0;
};

// What the console was given, in order.
class Console {
 public:
  explicit Console(Gate& gate) : gate_(gate) {}
  void write(std::string_view text) {
    gate_.passThrough();
    const std::lock_guard lock(mutex_);
    shown_ += text;
  }
  std::string shown() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  Gate& gate_;
  std::mutex mutex_;
  std::string shown_;
};

std::string line(int n) { return "line " + std::to_string(n) + "\n"; }

struct Written {
  std::string text;
  std::size_t droppedBefore = 0;
};

TEST(OutputQueue, PushNeverWaitsForTheOutputAndTheOrderIsKept) {
  Gate gate(false);
  std::vector<Written> written;
  {
    OutputQueue<std::string> queue(
        {.write =
             [&](const std::string& text) {
               gate.passThrough();
               written.push_back({text});
             },
         .dropped =
             [&](std::size_t count, const std::string&) {
               written.push_back({"", count});
             },
         .mayDrop = [](const std::string& text) { return text != "keep\n"; },
         .beforeWrite = nullptr},
        3);
    queue.push(line(0));
    gate.waitForArrivals(1);  // line 0 is being written, and the output hangs
    // Four waiting items are one too many: the oldest that may go goes, and
    // "keep" stays however old it is.
    for (const std::string& text : {line(1), std::string("keep\n"), line(2), line(3), line(4)}) {
      queue.push(text);
    }
    EXPECT_EQ(queue.unwritten(), 6u);  // 1 being written, 3 waiting, 2 dropped
    EXPECT_FALSE(queue.waitUntilWritten(Clock::now() + 50ms));
    gate.open();
    EXPECT_TRUE(queue.waitUntilWritten(Clock::now() + 10s));
    EXPECT_EQ(queue.unwritten(), 0u);
  }
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {line(0), 0}, {"", 2}, {"keep\n", 0}, {line(3), 0}, {line(4), 0}};
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(written[i].text, expected[i].first) << i;
    EXPECT_EQ(written[i].droppedBefore, expected[i].second) << i;
  }
}

LocalTime morning() { return {2026, 12, 14, 10, 0, 3}; }

std::string logFile() {
  std::ifstream file("log/ping_10_0_0_1_2026_12_14.csv", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A console that stopped reading (Ctrl+S, a QuickEdit selection, a pager
// nobody scrolls) keeps the newest lines, and the log goes on meanwhile.
TEST(MonitorOutputs, AConsoleThatStopsReadingHoldsUpNeitherTheLogNorTheStop) {
  const WorkingDirectory directory;
  Gate gate(false);
  Console console(gate);
  MonitorOutputs outputs([&](std::string_view text) { console.write(text); }, "10.0.0.1", morning);
  outputs.print(line(0));
  gate.waitForArrivals(1);
  const int lines = static_cast<int>(consoleBacklog) + 50;
  for (int n = 1; n < lines; ++n) {
    outputs.record({morning(), 23, true}, line(n));
  }
  ASSERT_TRUE(outputs.closeLog(Clock::now() + 10s));
  EXPECT_EQ(logFile().size(),
            csvHeader.size() + (lines - 1) * std::string("10:00:03,23.00\n").size());
  // The stop: the report waits its turn, and the pause ends on time even
  // though the console never took it.
  const auto pauseEnds = Clock::now() + 300ms;
  outputs.printAlways("report\n");
  EXPECT_FALSE(outputs.finish(pauseEnds));
  EXPECT_LT(Clock::now(), pauseEnds + 2s);

  gate.open();
  ASSERT_TRUE(outputs.finish(Clock::now() + 10s));
  // The report takes a place in the queue like any line, and one more old
  // line gives way for it.
  std::string expected = line(0) + linesNotShownLine(50);
  for (int n = 51; n < lines; ++n) expected += line(n);
  EXPECT_EQ(console.shown(), expected + "report\n");
}

// A disk that stops answering (a frozen file system, a hung network share):
// result lines go on, and at the end of the pause the program says how many
// probes the log is missing, then lets it write them with their own stamps.
TEST(MonitorOutputs, ADiskThatStopsAnsweringHoldsUpNeitherTheConsoleNorTheStop) {
  const WorkingDirectory directory;
  Gate disk(false);
  Gate screen(true);
  Console console(screen);
  MonitorOutputs outputs([&](std::string_view text) { console.write(text); }, "10.0.0.1", morning,
                         [&] { disk.passThrough(); });
  for (int second = 3; second <= 15; second += 3) {
    outputs.record({{2026, 12, 14, 10, 0, second}, 23, true}, line(second));
  }
  const auto pauseEnds = Clock::now() + 1s;
  EXPECT_FALSE(outputs.closeLog(Clock::now() + 50ms));
  outputs.printAlways("report\n");
  EXPECT_FALSE(outputs.finish(pauseEnds));
  EXPECT_LT(Clock::now(), pauseEnds + 2s);
  EXPECT_EQ(console.shown(),
            line(3) + line(6) + line(9) + line(12) + line(15) + "report\n" +
                linesNotWrittenLine(pathInDirectory("log", "ping_10_0_0_1_2026_12_14.csv"), 5));

  disk.open();
  ASSERT_TRUE(outputs.closeLog(Clock::now() + 10s));
  EXPECT_EQ(logFile(),
            "Timestamp,Latency_ms\n10:00:03,23.00\n10:00:06,23.00\n10:00:09,23.00\n"
            "10:00:12,23.00\n10:00:15,23.00\n");
}

}  // namespace
}  // namespace ombrilo
