#include "run/monitor_outputs.h"

#include <thread>
#include <utility>

#include "run/console_texts.h"

namespace ombrilo {
namespace {

// A disk that answers has written the last lines long before this: the log
// is then closed before the report, as it always was.
constexpr std::chrono::milliseconds logCloseTime{250};
// How long a console line waits at most for the log lines before it.
constexpr std::chrono::milliseconds logLeadTime{500};
// Time left at the end of the pause for the console to show that the log is
// incomplete.
constexpr std::chrono::milliseconds lastWordTime{1000};

}  // namespace

MonitorOutputs::MonitorOutputs(std::function<void(std::string_view)> writeConsole,
                               std::string targetHost, csvLogger::Clock localClock,
                               std::function<void()> awaitDisk)
    : writeConsole_(std::move(writeConsole)),
      console_({.write = [this](const ConsoleText& line) { writeConsole_(line.text); },
                .dropped = [this](std::size_t count,
                                  const ConsoleText&) { writeConsole_(linesNotShownLine(count)); },
                .mayDrop = [](const ConsoleText& line) { return line.mayDrop; },
                .beforeWrite =
                    [this](const ConsoleText& line) {
                      log_.waitUntilDone(line.logLinesBefore, line.showBy);
                    }},
               consoleBacklog),
      logger_(std::move(targetHost), std::move(localClock),
              [this](std::string_view line) { print(line); }),
      log_({.write =
                [this, awaitDisk = std::move(awaitDisk)](const StampedProbe& probe) {
                  if (awaitDisk) awaitDisk();
                  logger_.write(probe);
                  console_.wake();
                },
            .dropped =
                [this](std::size_t count, const StampedProbe& next) {
                  print(linesNotWrittenLine(logger_.pathOf(dateStamp(next.stamp)), count));
                },
            .mayDrop = nullptr,
            .beforeWrite = nullptr},
           logBacklog) {}

MonitorOutputs::~MonitorOutputs() {
  // The log's thread prints its errors on the console, and the console's
  // thread waits for the log: the log ends first.
  log_.close();
  console_.close();
}

void MonitorOutputs::print(std::string_view line) {
  console_.push({std::string(line), true, log_.pushed(), Clock::now() + logLeadTime});
}

void MonitorOutputs::printAlways(std::string text) {
  console_.push({std::move(text), false, 0, Clock::now()});
}

void MonitorOutputs::record(const StampedProbe& probe, std::string_view resultLine) {
  ConsoleText line{std::string(resultLine), true, log_.pushed() + 1, Clock::now() + logLeadTime};
  if (log_.unwritten() == 0) {
    // Queued first, so that the log's thread finds it when it wakes the console.
    console_.pushQuietly(std::move(line));
    log_.push(probe);
  } else {
    log_.push(probe);
    console_.push(std::move(line));
  }
}

bool MonitorOutputs::closeLog(Clock::time_point deadline) {
  if (!logClosed_ && log_.waitUntilWritten(deadline)) {
    logger_.close();
    logClosed_ = true;
  }
  return logClosed_;
}

bool MonitorOutputs::finish(Clock::time_point pauseEnds) {
  if (!closeLog(pauseEnds - lastWordTime)) {
    // The line being written may have got through since: it is counted anyway.
    if (const auto oldest = log_.oldestUnwritten()) {
      printAlways(linesNotWrittenLine(logger_.pathOf(dateStamp(oldest->stamp)), log_.unwritten()));
    }
  }
  const bool consoleWritten = console_.waitUntilWritten(pauseEnds);
  return logClosed_ && consoleWritten;
}

bool printReport(std::string_view target, const stats& s, MonitorOutputs& outputs) {
  outputs.closeLog(MonitorOutputs::Clock::now() + logCloseTime);
  const auto pauseEnds = MonitorOutputs::Clock::now() + finalPause;
  outputs.printAlways(reportText(target, s));
  const bool finished = outputs.finish(pauseEnds);
  // Stop requests are still subscribed, so nothing cuts this pause short.
  std::this_thread::sleep_until(pauseEnds);
  return finished;
}

}  // namespace ombrilo
