#pragma once

namespace ombrilo::report {

/// Whether we run in a console window of our own, as when started by a
/// double-click in Explorer (it closes the moment we end).
bool startedInOwnConsoleWindow();

/// Waits until Enter is pressed (or the input ends).
void waitForEnter();

}  // namespace ombrilo::report
