#pragma once

#include <string>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// The incidents across targets: outages merged where they overlap, what the
/// targets show, the route traces of those down, and the charts of the
/// longer ones from an hour before to an hour after.
std::string incidentSection(const Report& report);

}  // namespace ombrilo::report
