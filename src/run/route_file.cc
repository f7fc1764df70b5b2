/*
 * Appends a text to the day's route file and reports a failed open or append through `print`.
 */
#include "run/route_file.h"

#include <algorithm>

#include "platform/append_file.h"
#include "records/log_format.h"

namespace ombrilo {

void appendToRouteFile(const std::string& targetHost, std::string_view isoDate,
                       std::string_view text, const std::function<void(std::string_view)>& print) {
  std::string date(isoDate);
  std::replace(date.begin(), date.end(), '-', '_');
  // The target part of the CSV's name: "ping_" + it + "_" + date + ".csv".
  const std::string csvName = logFileName(targetHost, date, fileNamesFollowWindowsRules());
  // The first 5 characters are "ping_", the last 5 are "_" and ".csv" around the date. For
  // "ping_host_2024_01_31.csv", 24 - 5 - 10 - 5 leaves 4 characters, "host".
  const std::string fileTarget = csvName.substr(5, csvName.size() - 5 - date.size() - 5);
  createDirectory(std::string(logDirectory));
  const std::string path = pathInDirectory(logDirectory, routeFileName(fileTarget, date));
  std::string error;
  std::optional<AppendFile> file = AppendFile::open(path, error);
  if (!file) {
    print("Error opening log file: " + error + "\n");
    return;
  }
  if (!file->append(text, error)) print("Error writing log file: " + path + ": " + error + "\n");
}

}  // namespace ombrilo
