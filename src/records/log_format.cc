/*
 * Writes the names and lines of the daily CSV log and reads them back. Names go out through
 * logFileName and return through parseLogFileName, which hands the date to parseDate, then
 * validDate and dayNumber, to get a day count. Lines go out through csvLine and return through
 * parseCsvLine. A reader given text of another layout returns nothing instead of throwing, and no
 * state is kept between calls.
 */
#include "records/log_format.h"

#include <charconv>

#include "common/text_format.h"

namespace ombrilo {
namespace {

bool windowsForbids(char c) {
  // Bytes of multi-byte UTF-8 characters match neither test, whether char is signed or not, so
  // such names keep their letters.
  return (c >= 1 && c <= 31) || std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
}

bool validDate(int year, int month, int day) {
  static constexpr int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table's 29 for February holds in leap years: 2000 divides by 400 and gets 29, 2100 does
  // not and gets 28. The month was checked above, before it is used as an index.
  return day <= (month == 2 && !leap ? 28 : monthDays[month - 1]);
}

}  // namespace

std::string logFileName(std::string_view target, std::string_view date, bool forWindows) {
  std::string safeTarget(target);
  for (char& c : safeTarget) {
    if (c == '.' || (forWindows && windowsForbids(c))) c = '_';
  }
  std::string name = "ping_";
  name.append(safeTarget).append("_").append(date).append(".csv");
  return name;
}

std::optional<std::int64_t> parseDate(std::string_view text, char separator) {
  if (text.size() != 10 || text[4] != separator || text[7] != separator) return std::nullopt;
  const auto year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
  if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return std::nullopt;
  if (!validDate(decimalNumber(year), decimalNumber(month), decimalNumber(day)))
    return std::nullopt;
  return dayNumber(decimalNumber(year), decimalNumber(month), decimalNumber(day));
}

bool isCsvHeader(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line == csvHeader.substr(0, csvHeader.size() - 1);
}

std::string_view normaliseTarget(std::string_view rawTarget) {
  for (const std::string_view prefix : {"http://", "https://"}) {
    if (rawTarget.starts_with(prefix)) rawTarget.remove_prefix(prefix.size());
  }
  return rawTarget.substr(0, rawTarget.find('/'));
}

std::optional<LogFileName> parseLogFileName(std::string_view fileName) {
  constexpr std::string_view prefix = "ping_", suffix = ".csv";
  constexpr std::size_t dateLength = 10;  // YYYY_MM_DD
  if (!fileName.starts_with(prefix) || !fileName.ends_with(suffix)) return std::nullopt;
  // "ping_" and ".csv" cannot overlap in a name, so this length does not wrap below zero.
  const std::string_view middle =
      fileName.substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
  // The date is measured from the end because the target may hold underscores itself: in
  // "my_host_2026_12_14" the separator is at 18 - 10 - 1 = 7, leaving "my_host".
  if (middle.size() < dateLength + 1 || middle[middle.size() - dateLength - 1] != '_')
    return std::nullopt;
  const auto day = parseDate(middle.substr(middle.size() - dateLength), '_');
  if (!day) return std::nullopt;
  return LogFileName{std::string(middle.substr(0, middle.size() - dateLength - 1)), *day};
}

std::string csvLine(std::string_view timeOfDay, double latency, bool isSuccess) {
  std::string line(timeOfDay);
  line.append(",").append(fixedDecimals(isSuccess ? latency : -1.0, 2)).append("\n");
  return line;
}

std::optional<CsvEntry> parseCsvLine(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  // "HH:MM:SS,<value with two decimals>"
  if (line.size() < 13 || line[2] != ':' || line[5] != ':' || line[8] != ',') return std::nullopt;
  const auto twoDigits = [&](std::size_t at) {
    const char high = line[at], low = line[at + 1];
    // 99 is above each limit checked below, so one comparison refuses both non-digits and times
    // out of range.
    if (high < '0' || high > '9' || low < '0' || low > '9') return 99;
    return (high - '0') * 10 + (low - '0');
  };
  const int hours = twoDigits(0), minutes = twoDigits(3), seconds = twoDigits(6);
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  const int secondOfDay = hours * 3600 + minutes * 60 + seconds;
  const std::string_view value = line.substr(9);
  if (value == "-1.00") return CsvEntry{secondOfDay, -1};
  // Digits, a dot, two digits.
  const std::size_t dot = value.size() - 3;
  if (value.size() < 4 || value[dot] != '.' || dot > 309) return std::nullopt;
  std::int64_t hundredths = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (i == dot) continue;
    if (c < '0' || c > '9') return std::nullopt;
    // "12.34" has its dot at 2 and gathers 1234. Up to 15 digits and two decimals stay below
    // 10^17, which 64 bits hold; longer values are only checked for digits here and converted
    // below.
    if (dot <= 15) hundredths = hundredths * 10 + (c - '0');
  }
  // Hundredths in an integer, divided once: the same correctly rounded
  // double that reading the decimal text gives, several times faster.
  if (dot <= 15) return CsvEntry{secondOfDay, static_cast<double>(hundredths) / 100};
  double latency = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), latency);
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return CsvEntry{secondOfDay, latency};
}

// Howard Hinnant's days_from_civil.
std::int64_t dayNumber(int year, int month, int day) {
  // January and February count to the year before, so that a leap day is the last day of its year.
  // 1970-01-01 gives year 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace ombrilo
