/*
 * Queues console lines and, once capacity_ is exceeded, drops the oldest line that may go, leaving
 * its count on the line after it. takeNext turns these counts into text as it hands out lines from
 * the front.
 */
#include "run/console_backlog.h"

#include <algorithm>

#include "run/console_texts.h"

namespace ombrilo {

void ConsoleBacklog::add(std::string text, Kind kind) {
  std::size_t repeats = 1;
  // Errors are merged only when the queue is full; until then equal ones stay separate, each in
  // its place.
  if (lines_.size() >= capacity_ && kind == Kind::error) {
    // The same error waits already: it moves here, as one line with its count.
    for (auto line = lines_.begin(); line != lines_.end();) {
      if (line->kind == Kind::error && line->text == text) {
        repeats += line->repeats;
        line = erase(line);
      } else {
        ++line;
      }
    }
  }
  lines_.push_back({std::move(text), kind, repeats});
  if (lines_.size() <= capacity_) return;
  const auto oldest = std::find_if(lines_.begin(), lines_.end(),
                                   [](const Line& line) { return line.kind != Kind::kept; });
  // With nothing but kept lines the queue grows past capacity_.
  if (oldest == lines_.end()) return;
  // With room for 2 results, adding A, B, C, D drops A, then B, and C carries 1 + 1 = 2. A merged
  // error counts with all its repeats.
  oldest->droppedBefore += oldest->repeats;
  erase(oldest);
}

// The lines dropped before it are said before the line after it.
std::deque<ConsoleBacklog::Line>::iterator ConsoleBacklog::erase(
    const std::deque<Line>::iterator& line) {
  const std::size_t dropped = line->droppedBefore;
  const auto next = lines_.erase(line);
  if (next != lines_.end()) next->droppedBefore += dropped;
  return next;
}

std::string ConsoleBacklog::takeNext() {
  if (lines_.empty()) return {};
  const Line& line = lines_.front();
  std::string text = line.droppedBefore > 0 ? linesNotShownLine(line.droppedBefore) : std::string();
  text += line.repeats > 1 ? sameErrorLine(line.text, line.repeats) : line.text;
  lines_.pop_front();
  return text;
}

}  // namespace ombrilo
