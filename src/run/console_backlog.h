#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace ombrilo {

/// Lines waiting for the console. While it reads, each line waits only until
/// it is written; while it is held (Ctrl+S, a QuickEdit selection, a full
/// pipe) the newest `capacity` lines are kept, the rest are counted and the
/// count is shown where they were, and an error line that is already waiting
/// is not kept twice: it moves to the newest place, with its count, so that
/// results keep their room.
class ConsoleBacklog {
 public:
  enum class Kind {
    result,  // a probe's PASS or FAIL line
    error,   // an error line
    kept,    // never dropped: the banner, the header, the report
  };

  explicit ConsoleBacklog(std::size_t capacity) : capacity_(capacity) {}

  void add(std::string text, Kind kind);
  bool empty() const { return lines_.empty(); }
  /// The next text for the console, the note on dropped lines first; empty
  /// when nothing waits.
  std::string takeNext();

 private:
  struct Line {
    std::string text;
    Kind kind;
    std::size_t repeats = 1;
    std::size_t droppedBefore = 0;  // lines dropped just before it
  };

  std::deque<Line>::iterator erase(const std::deque<Line>::iterator& line);

  std::size_t capacity_;
  std::deque<Line> lines_;
};

}  // namespace ombrilo
