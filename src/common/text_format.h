#pragma once

#include <string>

namespace ombrilo {

/// A number with a fixed count of decimals, as printf's "%.*f" writes it.
std::string fixedDecimals(double value, int decimals);

}  // namespace ombrilo
