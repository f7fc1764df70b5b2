/*
 * Builds the console's texts as plain strings, without state; each but the prompt brings its own
 * final newline, so they can be written one after another as they are.
 */
#include "run/console_texts.h"

#include "common/text_format.h"

namespace ombrilo {
namespace {

constexpr std::string_view equalsRule = "====================================================\n";
constexpr std::string_view dashRule = "----------------------------------------------------\n";

}  // namespace

std::string bannerText() {
  std::string text(equalsRule);
  text.append("    Ombrilo - Tessaline\n");
  text.append("    v1.7.0 | Auto-Date-Rolling | No-Admin\n");
  text.append(equalsRule);
  return text;
}

// Ends without a newline, so the answer is typed behind it. Both languages take the address from
// defaultTarget and so cannot differ.
std::string promptText() {
  std::string text = "Input Target (Default ";
  text.append(defaultTarget).append("):\n监控目标 (回车默认 ").append(defaultTarget).append("): ");
  return text;
}

std::string monitoringHeader(std::string_view targetHost) {
  std::string text = "\n>>> Monitoring: ";
  text.append(targetHost).append("\n>>> Press Ctrl+C to Stop. \n").append(dashRule);
  return text;
}

std::string passLine(std::string_view timeOfDay, double latency) {
  std::string line = "[";
  line.append(timeOfDay).append("] PASS: ").append(fixedDecimals(latency, 0)).append("ms\n");
  return line;
}

std::string failLine(std::string_view timeOfDay) {
  std::string line = "[";
  line.append(timeOfDay).append("] FAIL / 超时 ❌\n");
  return line;
}

// Complete with its newline, since takeNext puts it directly in front of the line that follows the
// gap.
std::string linesNotShownLine(std::size_t count) {
  const std::string number = std::to_string(count);
  return "[...] " + number + " lines not shown / " + number + " 行未显示\n";
}

std::string sameErrorLine(std::string_view errorLine, std::size_t count) {
  // The note belongs on the error's own line, so one final newline is taken off and added again
  // after it: "timeout\n" with 3 becomes "timeout (the same error for 3 probes)\n". Only the view
  // shrinks; the caller's text stays whole.
  if (errorLine.ends_with('\n')) errorLine.remove_suffix(1);
  std::string line(errorLine);
  line.append(" (the same error for ").append(std::to_string(count)).append(" probes)\n");
  return line;
}

std::string linesNotWrittenLine(std::string_view path, std::size_t count) {
  std::string line = "Error writing log file: ";
  line.append(path).append(": the disk did not answer; ").append(std::to_string(count));
  // Only 1 takes the singular; 0 would read "0 probes".
  line.append(count == 1 ? " probe" : " probes").append(" not written\n");
  return line;
}

}  // namespace ombrilo
