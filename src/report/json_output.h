#pragma once

#include <string>

#include "report/report_model.h"

namespace ombrilo::report {

/// Every figure of the page as JSON.
std::string renderJson(const Report& report);

}  // namespace ombrilo::report
