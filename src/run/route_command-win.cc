#include "run/route_tracer.h"

namespace ombrilo {

std::vector<TraceCommand> traceCommands(std::string_view address) {
  return traceCommandsFor(address, true);
}

// tracert writes to a pipe in the console code page, as ping does.
bool traceOutputInGbk() { return true; }

}  // namespace ombrilo
