#include "report/log_data.h"

#include <charconv>

namespace ombrilo::report {
namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int number(std::string_view digits) {
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

bool validDate(int year, int month, int day) {
  static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= (month == 2 && !leap ? 28 : monthDays[month - 1]);
}

// Splits "YYYY?MM?DD" with any one-character separator.
std::optional<std::int64_t> parseDate(std::string_view text, char separator) {
  if (text.size() != 10 || text[4] != separator || text[7] != separator) return std::nullopt;
  const auto year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return std::nullopt;
  if (!validDate(number(year), number(month), number(day))) return std::nullopt;
  return dayNumber(number(year), number(month), number(day));
}

}  // namespace

// Howard Hinnant's days_from_civil.
std::int64_t dayNumber(int year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::string isoDate(std::int64_t day) {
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
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(year),
                static_cast<int>(month), static_cast<int>(dayOfMonth));
  return text;
}

std::optional<std::int64_t> parseIsoDate(std::string_view text) { return parseDate(text, '-'); }

std::optional<LogFileName> parseLogFileName(std::string_view fileName) {
  constexpr std::string_view prefix = "ping_", suffix = ".csv";
  constexpr std::size_t dateLength = 10;
  if (!fileName.starts_with(prefix) || !fileName.ends_with(suffix)) return std::nullopt;
  std::string_view middle =
      fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  if (middle.size() < dateLength + 1 || middle[middle.size() - dateLength - 1] != '_')
    return std::nullopt;
  const auto day = parseDate(middle.substr(middle.size() - dateLength), '_');
  if (!day) return std::nullopt;
  return LogFileName{std::string(middle.substr(0, middle.size() - dateLength - 1)), *day};
}

std::string displayTarget(std::string_view nameTarget) {
  std::string address;
  int groups = 0;
  for (std::size_t start = 0; start <= nameTarget.size(); ++groups) {
    const std::size_t end = std::min(nameTarget.find('_', start), nameTarget.size());
    const std::string_view group = nameTarget.substr(start, end - start);
    const bool leadingZero = group.size() > 1 && group[0] == '0';
    if (group.size() > 3 || !allDigits(group) || leadingZero || number(group) > 255)
      return std::string(nameTarget);
    if (groups > 0) address.push_back('.');
    address.append(group);
    start = end + 1;
  }
  return groups == 4 ? address : std::string(nameTarget);
}

std::optional<CsvEntry> parseCsvLine(std::string_view line) {
  // "HH:MM:SS,<value with two decimals>"
  if (line.size() < 13 || line[2] != ':' || line[5] != ':' || line[8] != ',') return std::nullopt;
  const auto hours = line.substr(0, 2), minutes = line.substr(3, 2), seconds = line.substr(6, 2);
  if (!allDigits(hours) || !allDigits(minutes) || !allDigits(seconds)) return std::nullopt;
  if (number(hours) > 23 || number(minutes) > 59 || number(seconds) > 59) return std::nullopt;
  std::string_view value = line.substr(9);
  if (value == "-1.00")
    return CsvEntry{number(hours) * 3600 + number(minutes) * 60 + number(seconds), -1};
  const std::size_t dot = value.find('.');
  if (dot == std::string_view::npos || value.size() - dot != 3 ||
      !allDigits(value.substr(0, dot)) || !allDigits(value.substr(dot + 1)) || dot > 9) {
    return std::nullopt;
  }
  float latency = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), latency);
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return CsvEntry{number(hours) * 3600 + number(minutes) * 60 + number(seconds), latency};
}

std::size_t parseLogFile(std::string_view content, std::int64_t day, std::vector<Probe>& probes) {
  std::size_t unparsed = 0;
  bool firstLine = true;
  int previousSecond = -1;
  bool rolledOver = false;
  std::int64_t dayStart = day * 86400;
  while (!content.empty()) {
    const std::size_t newline = content.find('\n');
    const bool complete = newline != std::string_view::npos;
    const std::string_view line = content.substr(0, newline);
    content.remove_prefix(complete ? newline + 1 : content.size());
    if (firstLine && line == "Timestamp,Latency_ms") {
      firstLine = false;
      continue;
    }
    firstLine = false;
    const auto entry =
        complete ? parseCsvLine(line) : std::nullopt;  // a last line cut short is partial
    if (!entry) {
      ++unparsed;
      continue;
    }
    // Time running backwards from the day's last minute into the next day's
    // first: that can happen once, at the end of a day's file.
    if (!rolledOver && entry->secondOfDay < previousSecond && previousSecond >= 86340 &&
        entry->secondOfDay < 60) {
      dayStart += 86400;
      rolledOver = true;
    }
    previousSecond = entry->secondOfDay;
    probes.push_back({dayStart + entry->secondOfDay, entry->latency});
  }
  return unparsed;
}

}  // namespace ombrilo::report
