#pragma once

#include <string>
#include <string_view>

#include "report/analyse/report_model.h"
#include "report/page/html_text.h"

namespace ombrilo::report {

/// One self-contained page: inline CSS and SVG, no script, no external file.
std::string renderHtml(const Report& report);

}  // namespace ombrilo::report
