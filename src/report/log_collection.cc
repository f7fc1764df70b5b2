/*
 * Turns directories and CSV paths into one analysed series of probes per target. `findFiles`
 * settles which files to read and sorts them by target, day and path; `collect` appends the probes
 * of each to the entry of its target. Trimming to the window, sorting by time and `analyse` wait
 * until the last file is read, since a series may be spread over many files. A path that is
 * missing, misnamed or cannot be opened adds a line to `problems`, and reading goes on with the
 * next.
 */
#include "report/log_collection.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace ombrilo::report {
namespace {
namespace fs = std::filesystem;

struct LogFile {
  fs::path path;
  LogFileName name;
};

void addFile(const fs::path& path, std::vector<LogFile>& files) {
  std::error_code error;
  // Two spellings of one file, such as `log/a.csv` and `./log/a.csv`, resolve to the same path,
  // which is what `findFiles` compares to drop repeats.
  const fs::path canonical = fs::weakly_canonical(path, error);
  if (const auto name = parseLogFileName(path.filename().string())) {
    files.push_back({error ? path : canonical, *name});
  }
}

std::vector<LogFile> findFiles(const std::vector<std::string>& paths,
                               std::vector<std::string>& problems) {
  std::vector<LogFile> files;
  for (const std::string& path : paths) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
      for (const auto& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) addFile(entry.path(), files);
      }
    } else if (fs::is_regular_file(path, error)) {
      // A misnamed file is reported only when named outright; in a directory `addFile` passes over
      // it in silence.
      if (!parseLogFileName(fs::path(path).filename().string())) {
        problems.push_back(path + ": not named ping_<target>_<YYYY_MM_DD>.csv");
      }
      addFile(path, files);
    } else {
      problems.push_back(path + ": no such file or directory");
    }
  }
  // A file named twice (alone and through its directory) counts once.
  std::sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) {
    return std::tie(a.name.target, a.name.day, a.path) <
           std::tie(b.name.target, b.name.day, b.path);
  });
  files.erase(std::unique(files.begin(), files.end(),
                          [](const LogFile& a, const LogFile& b) { return a.path == b.path; }),
              files.end());
  return files;
}

}  // namespace

std::vector<TargetData> collect(const CollectOptions& options, std::vector<std::string>& problems,
                                const Progress& progress) {
  const std::vector<LogFile> files = findFiles(options.paths, problems);
  std::map<std::string, TargetData> targets;
  std::string content;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const LogFile& file = files[i];
    // The file of the day before the window may end with a probe of its first day.
    if ((options.fromDay && file.name.day < *options.fromDay - 1) ||
        (options.toDay && file.name.day > *options.toDay)) {
      continue;
    }
    std::ifstream stream(file.path, std::ios::binary);
    if (!stream) {
      problems.push_back(file.path.string() + ": cannot be read");
      continue;
    }
    content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    // Creates the entry on the target's first file, so a target whose files hold no probe still
    // appears in the result.
    TargetData& data = targets[file.name.target];
    data.nameTarget = file.name.target;
    ++data.files;
    data.unparsedLines += parseLogFile(content, file.name.day, data.probes);
    if (progress) progress(i + 1, files.size());
  }

  std::vector<TargetData> result;
  for (auto& [name, data] : targets) {
    // `to` is the first second after the window: for `toDay` 1 it is 172800, so 172799, that day's
    // 23:59:59, stays in.
    const std::int64_t from = options.fromDay ? *options.fromDay * 86400 : INT64_MIN;
    const std::int64_t to = options.toDay ? (*options.toDay + 1) * 86400 : INT64_MAX;
    std::erase_if(data.probes, [&](const Probe& p) { return p.time < from || p.time >= to; });
    // Stable, so probes stamped in the same second keep the order in which they were read.
    std::stable_sort(data.probes.begin(), data.probes.end(),
                     [](const Probe& a, const Probe& b) { return a.time < b.time; });
    data.analysis = analyse(displayTarget(name), data.probes);
    result.push_back(std::move(data));
  }
  return result;
}

}  // namespace ombrilo::report
