#pragma once

#include <string>
#include <string_view>

#include "report/report_model.h"

namespace ombrilo::report {

/// Text made safe for HTML content and attribute values.
std::string escapeHtml(std::string_view text);

/// One self-contained page: inline CSS and SVG, no script, no external file.
std::string renderHtml(const Report& report);

}  // namespace ombrilo::report
