// The report's reading of log files and their names never fails on hostile
// input: every line is either a probe or counted as unparsed, and a target
// from a file name never leaves HTML markup in the page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "report/page/html_page.h"
#include "report/read/log_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<ombrilo::report::Probe> probes;
  const std::size_t unparsed = ombrilo::report::parseLogFile(input, 20000, probes);
  std::size_t lines = 0;
  for (const char c : input) lines += c == '\n';
  if (!input.empty() && input.back() != '\n') ++lines;
  if (probes.size() + unparsed > lines) std::abort();
  for (const auto& probe : probes) {
    if (probe.time < 20000LL * 86400 || probe.time >= 20002LL * 86400) std::abort();
  }

  if (const auto name = ombrilo::parseLogFileName(input)) {
    const std::string shown =
        ombrilo::report::escapeHtml(ombrilo::report::displayTarget(name->target));
    if (shown.find_first_of("<>\"'") != std::string::npos) std::abort();
  }
  return 0;
}
