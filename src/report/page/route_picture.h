#pragma once

#include <string>

#include "report/analyse/report_model.h"

namespace ombrilo::report {

/// The path an outage trace took beside the day's baseline, as a small SVG
/// strip, one row each: you → hop 1 → … → target, every hop answered
/// (filled), silent (hollow), or answering that the target is unreachable
/// (marked), with its address; the first hop that answered in the baseline
/// and not during the outage is framed, so that a reader sees where the two
/// part. `finding` must hold a trace.
std::string routePictureSvg(const RouteFinding& finding);

}  // namespace ombrilo::report
