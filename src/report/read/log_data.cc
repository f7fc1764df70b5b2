/*
 * Turns the CSV text of a day's log into probes, and day numbers and target names into readable
 * text and back. Lines come from a file through LineReader, or from memory through parseLogFile,
 * which splits its content itself. Both mark a last line without a line feed as not whole, and
 * DayFileParser counts such a line as unparsed. The parser carries state from line to line, so a
 * file needs its own parser and its lines in file order.
 */
#include "report/read/log_data.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/text_format.h"

namespace ombrilo::report {
namespace {

constexpr std::size_t bufferSize = std::size_t{256} * 1024;

}  // namespace

std::string isoDate(std::int64_t day) {
  // Moves day 0 from 1970-01-01 to 0000-03-01. With years that begin in March the leap day comes
  // last, so the month lengths before it follow one formula. Day 0 becomes 719468: era 4, day
  // 135080 of it, year 369, day 306 of that year, which is 1 January 1970.
  day += 719468;
  // Division truncates toward zero, so a negative day is lowered first to make the era round down;
  // dayOfEra then stays within 0 to 146096.
  const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const std::int64_t dayOfEra = day - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(dayOfMonth));
  return text;
}

std::optional<std::int64_t> parseIsoDate(std::string_view text) { return parseDate(text, '-'); }

std::optional<std::array<int, 4>> parseIpv4(std::string_view text, char separator) {
  std::array<int, 4> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // The last group takes all that remains, so in "1.2.3.4.5" it is "4.5" and fails the digit
    // test.
    const std::size_t end = i < 3 ? text.find(separator) : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view group = text.substr(0, end);
    const bool leadingZero = group.size() > 1 && group[0] == '0';
    if (group.size() > 3 || !allDigits(group) || leadingZero) return std::nullopt;
    numbers[i] = decimalNumber(group);
    if (numbers[i] > 255) return std::nullopt;
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  return numbers;
}

std::string displayTarget(std::string_view nameTarget) {
  std::string shown(nameTarget);
  // Only a name that is a complete IPv4 address gets dots; "my_host" keeps its underscore.
  if (parseIpv4(nameTarget, '_')) std::replace(shown.begin(), shown.end(), '_', '.');
  return shown;
}

LineReader::LineReader(std::FILE* file) : file_(file), buffer_(bufferSize) {}

bool LineReader::fill() {
  if (atEnd_) return false;
  // Moving the unread rest to the front makes room for the read, and overwrites what earlier lines
  // pointed to: a line from next() must be used or copied before the next call.
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  const std::size_t count = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += count;
  if (count == 0) {
    atEnd_ = true;
    failed_ = std::ferror(file_) != 0;
  }
  return count > 0;
}

bool LineReader::next(std::string_view& line, bool& whole) {
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
    // A line of exactly longestCsvLine bytes still counts as whole.
    if (newline != nullptr && static_cast<std::size_t>(newline - begin) <= longestCsvLine) {
      line = std::string_view(begin, static_cast<std::size_t>(newline - begin));
      whole = true;
      start_ += line.size() + 1;
      return true;
    }
    if (newline != nullptr || end_ - start_ > longestCsvLine) {
      // Longer than any probe's line: counted, and skipped to its end.
      line = {};
      whole = false;
      start_ = newline != nullptr ? static_cast<std::size_t>(newline - buffer_.data()) + 1 : end_;
      while (newline == nullptr && fill()) {
        // The skipped part was dropped before fill(), so the new bytes start at the front of the
        // buffer.
        newline = static_cast<const char*>(std::memchr(buffer_.data(), '\n', end_));
        start_ = newline != nullptr ? static_cast<std::size_t>(newline - buffer_.data()) + 1 : end_;
      }
      return true;
    }
    if (!fill()) {
      if (start_ == end_) return false;
      line = std::string_view(begin, end_ - start_);  // the last line, without its line feed
      whole = false;
      start_ = end_;
      return true;
    }
  }
}

std::optional<Probe> DayFileParser::line(std::string_view text, bool whole) {
  // The flag is cleared whatever the first line holds, so a header is accepted in that place only.
  const bool first = std::exchange(firstLine_, false);
  if (first && whole && isCsvHeader(text)) return std::nullopt;
  const auto entry = whole ? parseCsvLine(text) : std::nullopt;  // a line cut short is partial
  if (!entry) {
    ++unparsed_;
    return std::nullopt;
  }
  // Time running backwards from the day's last minute into the next day's
  // first: that can happen once, at the end of a day's file.
  if (!rolledOver_ && entry->secondOfDay < previousSecond_ && previousSecond_ >= 86340 &&
      entry->secondOfDay < 60) {
    // After 86399, a line at second 5 lands 5 seconds into the next day, as do the lines after it.
    dayStart_ += 86400;
    rolledOver_ = true;
  }
  // Kept on other backward steps too: going from 7200 to 3600 stays within the same day.
  previousSecond_ = entry->secondOfDay;
  return Probe{dayStart_ + entry->secondOfDay, entry->latency};
}

std::size_t parseLogFile(std::string_view content, std::int64_t day, std::vector<Probe>& probes) {
  DayFileParser parser(day);
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    const bool whole = newline != std::string_view::npos;
    const std::string_view line = content.substr(0, newline);
    // Without a line feed the rest is the last line, and emptying the content ends the loop.
    content.remove_prefix(whole ? newline + 1 : content.size());
    if (const auto probe = parser.line(line, whole)) probes.push_back(*probe);
  }
  return parser.unparsed();
}

}  // namespace ombrilo::report
