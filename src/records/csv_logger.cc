#include "records/csv_logger.h"

#include <utility>

#include "platform/console.h"
#include "records/csv_format.h"

namespace ombrilo {

csvLogger::csvLogger(std::string targetHost, Clock clock, Printer print)
    : target(std::move(targetHost)), clock_(std::move(clock)), print_(std::move(print)) {
  if (!print_) print_ = writeOut;
}

void csvLogger::Log(double latency, bool isSuccess) {
  const std::string today = dateStamp(clock_());
  if ((today != currentDate || !activeFile) && !openDay(today)) return;
  activeFile->append(csvLine(timeOfDay(clock_()), latency, isSuccess));
}

bool csvLogger::openDay(const std::string& today) {
  activeFile.reset();
  createDirectory(std::string(logDirectory));
  std::string error;
  activeFile = AppendFile::open(pathInDirectory(logDirectory, logFileName(target, today)), error);
  if (!activeFile) {
    print_("Error opening log file: " + error + "\n");
    return false;
  }
  currentDate = today;
  // A size we cannot read is taken as a file with content: a header in the
  // middle of data would be worse than a file without one.
  if (activeFile->size() == 0u) activeFile->append(csvHeader);
  return true;
}

}  // namespace ombrilo
