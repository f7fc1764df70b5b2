#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/report_model.h"

namespace ombrilo::report {

struct CollectOptions {
  std::vector<std::string> paths;              // log directories or CSV files
  std::optional<std::int64_t> fromDay, toDay;  // inclusive
};

/// Called after each file with (files read, files in all).
using Progress = std::function<void(std::size_t, std::size_t)>;

/// Reads the CSV files under `paths` into one TargetData per target, with
/// the probes of the window in time order and their analysis. Paths that
/// cannot be read are reported in `problems`.
std::vector<TargetData> collect(const CollectOptions& options, std::vector<std::string>& problems,
                                const Progress& progress = {});

}  // namespace ombrilo::report
