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
  // A file deleted, renamed or replaced behind our back would swallow the line.
  if ((today != currentDate || !activeFile || !activeFile->isAt(activePath_)) && !openDay(today)) {
    return;
  }
  std::string bytes;
  // A file left empty (its header could not be written) gets it now; a line
  // that an earlier run left unfinished is ended, so that ours stands on its own.
  if (activeFile->size() == 0u) {
    bytes = csvHeader;
  } else if (lineUnfinished_) {
    bytes = "\n";
  }
  bytes += csvLine(timeOfDay(clock_()), latency, isSuccess);
  std::string error;
  if (activeFile->append(bytes, error)) {
    lineUnfinished_ = false;
  } else {
    print_("Error writing log file: " + activePath_ + ": " + error + "\n");
  }
}

bool csvLogger::openDay(const std::string& today) {
  activeFile.reset();
  createDirectory(std::string(logDirectory));
  std::string error;
  activePath_ =
      pathInDirectory(logDirectory, logFileName(target, today, fileNamesFollowWindowsRules()));
  activeFile = AppendFile::open(activePath_, error);
  if (!activeFile) {
    print_("Error opening log file: " + error + "\n");
    return false;
  }
  currentDate = today;
  // Our own lines are always whole (a short write is taken back), so only
  // what was there before can lack its line feed.
  lineUnfinished_ = !activeFile->endsWithNewline();
  return true;
}

}  // namespace ombrilo
