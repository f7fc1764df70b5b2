#include "run/route_tracer.h"

namespace ombrilo {

std::vector<TraceCommand> traceCommands(std::string_view address) {
  return traceCommandsFor(address, false);
}

// With LC_ALL=C, as ping gets: untranslated ASCII.
bool traceOutputInGbk() { return false; }

}  // namespace ombrilo
