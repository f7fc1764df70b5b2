#include "records/csv_logger.h"

#include <utility>

#include "platform/console.h"
#include "records/log_format.h"

namespace ombrilo {

csvLogger::csvLogger(std::string targetHost, Clock clock, Printer print)
    : target(std::move(targetHost)), clock_(std::move(clock)), print_(std::move(print)) {
  if (!print_) print_ = writeOut;
}

void csvLogger::Log(double latency, bool isSuccess) {
  const std::string today = dateStamp(clock_());
  const std::string path =
      pathInDirectory(logDirectory, logFileName(target, today, fileNamesFollowWindowsRules()));
  // A file deleted, renamed or replaced behind our back would swallow the line.
  if ((today != currentDate || !activeFile || !activeFile->isAt(path)) && !openDay(today, path)) {
    return;
  }
  std::string bytes;
  // A file left empty (its header could not be written) gets it now; a line
  // cut short by an earlier crash is ended, so that ours stands on its own.
  if (activeFile->size() == 0u) {
    bytes = csvHeader;
  } else if (!activeFile->endsWithNewline()) {
    bytes = "\n";
  }
  bytes += csvLine(timeOfDay(clock_()), latency, isSuccess);
  std::string error;
  if (!activeFile->append(bytes, error))
    print_("Error writing log file: " + path + ": " + error + "\n");
}

bool csvLogger::openDay(const std::string& today, const std::string& path) {
  activeFile.reset();
  createDirectory(std::string(logDirectory));
  std::string error;
  activeFile = AppendFile::open(path, error);
  if (!activeFile) {
    print_("Error opening log file: " + error + "\n");
    return false;
  }
  currentDate = today;
  return true;
}

}  // namespace ombrilo
