#include "records/csv_logger.h"

#include <utility>

#include "platform/console.h"
#include "records/log_format.h"

namespace ombrilo {

StampedProbe stampProbe(const std::function<LocalTime()>& clock, double latency, bool isSuccess) {
  StampedProbe probe{clock(), latency, isSuccess};
  const LocalTime later = clock();
  probe.stamp.hour = later.hour;
  probe.stamp.minute = later.minute;
  probe.stamp.second = later.second;
  return probe;
}

csvLogger::csvLogger(std::string targetHost, Clock clock, Printer print)
    : target(std::move(targetHost)), clock_(std::move(clock)), print_(std::move(print)) {
  if (!print_) print_ = writeOut;
}

void csvLogger::Log(double latency, bool isSuccess) {
  write(stampProbe(clock_, latency, isSuccess));
}

void csvLogger::write(const StampedProbe& probe) {
  const std::string day = dateStamp(probe.stamp);
  // A file deleted, renamed or replaced behind our back would swallow the line.
  if ((day != currentDate || !activeFile || !activeFile->isAt(activePath_)) && !openDay(day)) {
    return;
  }
  const std::string line = csvLine(timeOfDay(probe.stamp), probe.latency, probe.isSuccess);
  // Another monitor of the same target may write to this file too: the
  // header goes only into an empty file, and a line that a crash left
  // unfinished is ended first, both decided under the file's lock.
  const AppendFile::Lock lock(*activeFile);
  std::string bytes;
  const std::optional<std::uint64_t> size = activeFile->size();
  if (size == 0u) {
    bytes = csvHeader;
  } else if (size && !activeFile->endsWithNewline(*size)) {
    bytes = "\n";
  }
  bytes += line;
  std::string error;
  if (!activeFile->append(bytes, error)) {
    print_("Error writing log file: " + activePath_ + ": " + error + "\n");
  }
}

std::string logPathOf(std::string_view target, std::string_view date) {
  return pathInDirectory(logDirectory, logFileName(target, date, fileNamesFollowWindowsRules()));
}

std::string csvLogger::pathOf(std::string_view date) const { return logPathOf(target, date); }

bool csvLogger::openDay(const std::string& day) {
  activeFile.reset();
  createDirectory(std::string(logDirectory));
  std::string error;
  activePath_ = pathOf(day);
  activeFile = AppendFile::open(activePath_, error);
  if (!activeFile) {
    print_("Error opening log file: " + error + "\n");
    return false;
  }
  currentDate = day;
  return true;
}

}  // namespace ombrilo
