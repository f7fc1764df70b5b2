/*
 * Turns the text of daily logs into probes and places their local stamps on a steady real
 * timeline. `DayFileParser` takes lines in file order, because a stamp after midnight is
 * recognised by the one before it; `parseLogFile` feeds it from text in memory, while `LineReader`
 * yields lines from an open file. `RealTimeline` likewise needs the probes in the order written,
 * as each place depends on the last. It finds the UTC offsets of a stamp through `offsetsOf`,
 * which gives two where an hour repeats.
 */
#include "report/log_data.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/text_format.h"

namespace ombrilo::report {
namespace {

// Must be larger than `longestCsvLine`: `next` calls `fill` with up to that many unread bytes
// kept, and a full buffer would make `fread` return 0, which `fill` takes for the end of the file.
constexpr std::size_t bufferSize = std::size_t{256} * 1024;

}  // namespace

std::string isoDate(std::int64_t day) {
  // Years are counted from March here, so that a leap day comes last in its year. Day 0 becomes
  // 719468: era 4, day 135080 of it, year 369, day 306 of that year, month index 10, hence January
  // 1. January and February belong to the next calendar year, so the year is 369 + 1600 + 1 =
  // 1970.
  day += 719468;
  const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const std::int64_t dayOfEra = day - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t dayOfMonth = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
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
    // The last group takes all that is left, so a fifth number fails the digit test: in
    // "1.2.3.4.5" that group is "4.5".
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
  if (parseIpv4(nameTarget, '_')) std::replace(shown.begin(), shown.end(), '_', '.');
  return shown;
}

LineReader::LineReader(std::FILE* file) : file_(file), buffer_(bufferSize) {}

bool LineReader::fill() {
  if (atEnd_) return false;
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
      // With no line feed in sight the buffer is emptied, so `fill` writes from its front and each
      // new piece is searched from there.
      start_ = newline != nullptr ? static_cast<std::size_t>(newline - buffer_.data()) + 1 : end_;
      while (newline == nullptr && fill()) {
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
    // After 23:59:58, a stamp of 00:00:01 becomes second 86401 of the file's day. After 23:50:00
    // it would stay in the same day, as a clock set back.
    dayStart_ += 86400;
    rolledOver_ = true;
  }
  previousSecond_ = entry->secondOfDay;
  return Probe{dayStart_ + entry->secondOfDay, entry->latency};
}

std::size_t parseLogFile(std::string_view content, std::int64_t day, std::vector<Probe>& probes) {
  DayFileParser parser(day);
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    // A last line without a line feed is passed on as not whole, so it counts as unparsed even if
    // its text would parse.
    const bool whole = newline != std::string_view::npos;
    const std::string_view line = content.substr(0, newline);
    content.remove_prefix(whole ? newline + 1 : content.size());
    if (const auto probe = parser.line(line, whole)) probes.push_back(*probe);
  }
  return parser.unparsed();
}

std::int64_t offsetAt(const ZoneRule& rule, std::int64_t utc) {
  return rule.fixedOffset ? *rule.fixedOffset : localOffsetAt(utc);
}

int offsetsOf(const ZoneRule& rule, std::int64_t local, std::int64_t out[2]) {
  if (rule.fixedOffset) {
    out[0] = *rule.fixedOffset;
    return 1;
  }
  // A zone changes its offset at most once within a day either side.
  const std::int64_t before = localOffsetAt(local - 86400);
  const std::int64_t after = localOffsetAt(local + 86400);
  int count = 0;
  for (const std::int64_t offset : {before, after}) {
    // An offset holds if the UTC time it leads to has that same offset. Where +2 h gives way to +1
    // h at 01:00 UTC, local 02:30 means 00:30 UTC at +2 h and 01:30 UTC at +1 h; both hold, so the
    // count is 2. The first test keeps equal offsets from counting twice.
    if ((count == 0 || out[0] != offset) && localOffsetAt(local - offset) == offset) {
      out[count++] = offset;
    }
  }
  // A local time that never happened (the hour skipped in spring): as if
  // the old offset still held.
  if (count == 0) out[count++] = before;
  // The larger offset is the earlier pass.
  if (count == 2 && out[1] > out[0]) std::swap(out[0], out[1]);
  return count;
}

std::int64_t utcOf(const ZoneRule& rule, std::int64_t local) {
  std::int64_t offsets[2] = {0, 0};
  offsetsOf(rule, local, offsets);
  return local - offsets[0];
}

ShownTime shownTime(const ZoneRule& rule, std::int64_t real, const Probe& anchor) {
  // Within the hour of `anchor` the clock kept its offset: no reading of the rules.
  const std::int64_t sameOffset = anchor.time + (real - anchor.real());
  const auto hour = [](std::int64_t local) { return (local >= 0 ? local : local - 3599) / 3600; };
  if (rule.fixedOffset || hour(sameOffset) == hour(anchor.time)) {
    return {sameOffset, anchor.secondPass};
  }
  const std::int64_t utc = real - anchor.skew();
  ShownTime shown{utc + offsetAt(rule, utc), false};
  std::int64_t offsets[2] = {0, 0};
  // The second pass is the one whose smaller offset leads back to `utc`; the first pass shows the
  // same local time but comes from an earlier UTC time.
  shown.secondPass = offsetsOf(rule, shown.local, offsets) == 2 && shown.local - offsets[1] == utc;
  return shown;
}

int RealTimeline::candidates(std::int64_t local, std::int64_t out[2]) {
  if (rule_.fixedOffset) return offsetsOf(rule_, local, out);
  // Reading the zone's rules is slow: once an hour, unless the offsets change
  // within it.
  const std::int64_t hour = (local >= 0 ? local : local - 3599) / 3600;
  if (hour != cachedHour_) {
    cachedHour_ = hour;
    std::int64_t last[2];
    // The first and last second of the hour are compared; if their offsets agree, these serve
    // every stamp within it. Otherwise each stamp in that hour is worked out afresh.
    cachedCount_ = offsetsOf(rule_, hour * 3600, cachedOffsets_);
    const int lastCount = offsetsOf(rule_, hour * 3600 + 3599, last);
    hourIsUniform_ = lastCount == cachedCount_ && last[0] == cachedOffsets_[0] &&
                     (lastCount == 1 || last[1] == cachedOffsets_[1]);
  }
  if (!hourIsUniform_) return offsetsOf(rule_, local, out);
  for (int i = 0; i < cachedCount_; ++i) out[i] = cachedOffsets_[i];
  return cachedCount_;
}

void RealTimeline::resume(const State& state) {
  skew_ = state.skew;
  previousReal_ = state.previousReal;
  previousLocal_ = state.previousLocal;
}

void RealTimeline::place(Probe& probe) {
  const std::int64_t local = probe.time;
  std::int64_t offsets[2] = {0, 0};
  const int count = candidates(local, offsets);
  int chosen = 0;
  std::int64_t real = local - offsets[0] + skew_;
  if (previousReal_) {
    // Two monitors appending to one file may write a second or two apart out
    // of order: a stamp less than an interval back is no step.
    const std::int64_t earliest = *previousReal_ - probeIntervalSeconds;
    // The earliest pass that does not run backwards wins, and the last one stands if none
    // qualifies. After 02:59:59 at +2 h, a stamp of 02:00:02 in a repeated hour would fall almost
    // an hour back at +2 h, so +1 h is chosen and no step is noted.
    chosen = count - 1;
    for (int i = 0; i < count; ++i) {
      if (local - offsets[i] + skew_ >= earliest) {
        chosen = i;
        break;
      }
    }
    real = local - offsets[chosen] + skew_;
    if (local >= *previousLocal_ && local - *previousLocal_ <= 1) ++fileClosePairs_;
    // With an interval of 3 s, a last probe at 1000 and a stamp that lands at 400, the probe is
    // moved to 1003 and the step noted as 603 s. `skew_` grows by the same 603, so a stamp 3 s
    // later lands at 1006 without a new step.
    if (real < earliest && !fileIsShared()) {
      const std::int64_t next = *previousReal_ + probeIntervalSeconds;
      if (steps_.size() < maxSteps) steps_.push_back({*previousLocal_, next - real});
      ++stepCount_;
      skew_ += next - real;
      real = next;
    }
    // Keeps the timeline from running backwards: a stamp slightly behind, or one from a shared
    // file, takes the place of the probe before it.
    real = std::max(real, *previousReal_);
  }
  ++fileProbes_;
  previousReal_ = real;
  previousLocal_ = local;
  probe.elapsed = real;
  probe.utcOffset = static_cast<std::int32_t>(offsets[chosen]);
  probe.secondPass = count == 2 && chosen == 1;
}

}  // namespace ombrilo::report
