#pragma once

#include <string>

#include "report/analyse/report_model.h"
#include "report/page/output_file.h"

namespace ombrilo::report {

/// Every figure of the page as JSON, a piece at a time.
void writeJson(const Report& report, const TextSink& put);
/// The same, whole.
std::string renderJson(const Report& report);

}  // namespace ombrilo::report
