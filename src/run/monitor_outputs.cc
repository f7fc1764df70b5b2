#include "run/monitor_outputs.h"

#include <algorithm>
#include <utility>

#include "run/console_texts.h"

namespace ombrilo {
namespace {

using Kind = ConsoleBacklog::Kind;

// How long a result line waits at most for the disk writer's answer.
constexpr std::chrono::milliseconds answerTime{500};
// A disk that answers has written the last lines long before this: the log
// is then complete before the report, as it always was.
constexpr std::chrono::milliseconds lastLinesTime{250};
// Time left at the end of the pause for the console to show that the log is
// incomplete.
constexpr std::chrono::milliseconds lastWordTime{1000};

}  // namespace

MonitorOutputs::MonitorOutputs(ConsoleOutput& console, DiskWriter& disk, std::string targetHost)
    : console_(console), disk_(disk), targetHost_(std::move(targetHost)) {}

void MonitorOutputs::show(std::string text) { console_.add(std::move(text), Kind::kept); }

void MonitorOutputs::record(const StampedProbe& probe, std::string resultLine) {
  const std::uint64_t sequence = disk_.send(DiskRequest::forProbe(probe));
  const Clock::time_point now = Clock::now();
  const bool diskHeld = !probes_.empty() && now - probes_.front().sentAt >= answerTime;
  probes_.push_back({sequence, dateStamp(probe.stamp), now});
  results_.push_back({sequence, std::move(resultLine), diskHeld ? now : now + answerTime});
}

bool MonitorOutputs::serveUntil(Clock::time_point deadline) {
  for (;;) {
    const Woken woken = serveOnce(deadline);
    if (woken == Woken::stopRequest) return true;
    if (woken == Woken::deadline && Clock::now() >= deadline) return false;
  }
}

// One probe's lines, in one place: the disk writer's answers first (an
// error line comes before its probe's result line), then the result lines
// that are due, then whatever the console and the writer take now; then the
// one wait, until the next tick, a stop request, or an output is ready.
Woken MonitorOutputs::serveOnce(Clock::time_point deadline) {
  takeReplies();
  showResults(Clock::now());
  console_.flush();
  disk_.flush();
  const Clock::time_point wakeAt =
      results_.empty() ? deadline : std::min(deadline, results_.front().showBy);
  return waitForEvents(wakeAt, {.readable = disk_.repliesHandle(),
                                .writable = {console_.writableHandle(), disk_.requestsHandle()}});
}

void MonitorOutputs::takeReplies() {
  for (DiskReply& reply : disk_.takeReplies()) {
    lastAnswer_ = reply.sequence;
    // Answers come in order: probes before this one that got none were
    // dropped while the disk was held.
    std::size_t dropped = 0;
    std::string droppedDate;
    for (; !probes_.empty() && probes_.front().sequence <= reply.sequence; probes_.pop_front()) {
      if (probes_.front().sequence < reply.sequence && dropped++ == 0) {
        droppedDate = probes_.front().date;
      }
    }
    if (dropped > 0) {
      console_.add(linesNotWrittenLine(logPathOf(targetHost_, droppedDate), dropped), Kind::error);
    }
    for (std::size_t start = 0; start < reply.errorLines.size();) {
      const std::size_t end = std::min(reply.errorLines.find('\n', start), reply.errorLines.size());
      console_.add(reply.errorLines.substr(start, end + 1 - start), Kind::error);
      start = end + 1;
    }
    showResults(Clock::now());
  }
}

void MonitorOutputs::showResults(Clock::time_point now) {
  while (!results_.empty() &&
         (results_.front().sequence <= lastAnswer_ || results_.front().showBy <= now)) {
    console_.add(std::move(results_.front().resultLine), Kind::result);
    results_.pop_front();
  }
}

bool MonitorOutputs::finish(std::string report, Clock::duration pause) {
  const auto unwritten = [&] { return !probes_.empty() || lastAnswer_ < disk_.lastSent(); };
  const auto serveWhileUnwritten = [&](Clock::time_point until) {
    while (unwritten() && Clock::now() < until) serveOnce(until);
  };
  serveWhileUnwritten(Clock::now() + lastLinesTime);
  showResults(Clock::time_point::max());
  const Clock::time_point pauseEnds = Clock::now() + pause;
  show(std::move(report));
  serveWhileUnwritten(pauseEnds - std::min<Clock::duration>(lastWordTime, pause / 2));
  const bool written = !unwritten();
  if (!probes_.empty()) {
    console_.add(linesNotWrittenLine(logPathOf(targetHost_, probes_.front().date), probes_.size()),
                 Kind::kept);
  }
  // Stop requests are taken and let go: nothing cuts the pause short.
  while (Clock::now() < pauseEnds) serveOnce(pauseEnds);
  return console_.waitUntilWritten(pauseEnds) && written;
}

}  // namespace ombrilo
