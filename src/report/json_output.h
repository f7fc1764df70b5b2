#pragma once

#include <string>

#include "report/output_file.h"
#include "report/report_model.h"

namespace ombrilo::report {

/// Every figure of the page as JSON, a piece at a time.
void writeJson(const Report& report, const TextSink& put);
/// The same, whole.
std::string renderJson(const Report& report);

}  // namespace ombrilo::report
