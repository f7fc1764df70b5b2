#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

struct CollectOptions {
  std::vector<std::string> paths;              // log directories or CSV files
  std::optional<std::int64_t> fromDay, toDay;  // inclusive
  unsigned threads = 0;                        // 0: one per processor
  int minOutage = defaultMinOutage;            // lost probes in a row that make an outage
  ZoneRule zone;                               // how local times map to real time
};

/// What the logs under the paths hold (one TargetData per series, and the
/// window), and what became of the paths.
struct Collection : LogContents {
  std::vector<std::string> problems;  // paths that could not be read, each with the reason
  std::vector<std::filesystem::path> inputFiles;  // every file read or found, as canonical paths
};

/// Called now and then with (files read, files in all); from any thread, one call at a time.
using Progress = std::function<void(std::size_t, std::size_t)>;

/// Reads the CSV files under `paths` a buffer at a time, each series' files in
/// date order (series side by side on several threads; the figures do not
/// depend on how many). A file reached twice counts once; a same-named file in
/// another folder is set aside when it holds the same lines (or the first part
/// of them), and otherwise makes the target one series per folder. Without
/// dates, the window runs from the hour of the first probe to the end of the
/// hour of the last; with them, it is cut to the days that hold data.
Collection collect(const CollectOptions& options, const Progress& progress = {});

}  // namespace ombrilo::report
