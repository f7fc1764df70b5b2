/*
 * Builds the name of a target's daily CSV file and the text of one probe's line; both functions
 * return new strings and touch no file.
 */
#include "records/csv_format.h"

#include "common/text_format.h"

namespace ombrilo {

namespace {

bool windowsForbids(char c) {
  return (c >= 1 && c <= 31) || std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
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

std::string csvLine(std::string_view timeOfDay, double latency, bool isSuccess) {
  std::string line(timeOfDay);
  line.append(",").append(fixedDecimals(isSuccess ? latency : -1.0, 2)).append("\n");
  return line;
}

}  // namespace ombrilo
