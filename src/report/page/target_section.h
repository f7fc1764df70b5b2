#pragma once

#include <string>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// One target's section: its figures, its latency timeline, outages, days,
/// hours and stretches without data. `first`: the first section on the page;
/// the others leave the explanations out of the print, where they would only
/// repeat.
std::string targetSection(const TargetData& data, const Report& report, bool first);

}  // namespace ombrilo::report
