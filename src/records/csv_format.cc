#include "records/csv_format.h"

#include <algorithm>

#include "common/text_format.h"

namespace ombrilo {

std::string logFileName(std::string_view target, std::string_view date) {
  std::string safeTarget(target);
  std::replace(safeTarget.begin(), safeTarget.end(), '.', '_');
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
