// ombrilo-report on a month of logs: 31 days of probes every 3 s for one
// target (about 893,000 lines in 31 files), generated from a fixed seed; then
// the same for two targets. Prints wall time (median of 5), peak memory and
// the size of the page.
//
//   build/bench/bench/report_bench
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sample_logs.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds;
  long peakKiB;
};

Run runReport(const fs::path& directory) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    freopen("/dev/null", "w", stdout);
    execl(OMBRILO_REPORT_BINARY, "ombrilo-report", "log", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "ombrilo-report failed\n");
  return {seconds, usage.ru_maxrss};
}

void measure(const char* title, std::vector<std::string> targets) {
  const fs::path directory =
      fs::temp_directory_path() / ("ombrilo-report-bench-" + std::to_string(getpid()));
  ombrilo::bench::SampleShape shape;
  shape.targets = std::move(targets);
  const std::size_t lines = ombrilo::bench::writeSampleLogs((directory / "log").string(), shape);
  std::size_t files = 0;
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(directory / "log")) {
    ++files;
    bytes += entry.file_size();
  }
  std::vector<Run> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(runReport(directory));
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const Run& run : runs) peak = std::max(peak, run.peakKiB);
  const auto html = fs::file_size(directory / "ombrilo-report.html");
  std::printf("%s: %zu lines in %zu files (%.1f MiB)\n", title, lines, files,
              static_cast<double>(bytes) / (1 << 20));
  std::printf("  read and rendered: %.3f s median of 5 (goal < 1 s)\n", runs[2].seconds);
  std::printf("  peak memory:       %.1f MiB (goal < 64 MiB)\n", static_cast<double>(peak) / 1024);
  std::printf("  HTML page:         %.2f MiB (goal < 2 MiB)\n",
              static_cast<double>(html) / (1 << 20));
  fs::remove_all(directory);
}

}  // namespace

int main() {
  measure("One target, 31 days", {"223.5.5.5"});
  measure("Two targets, 31 days", {"192.168.1.1", "223.5.5.5"});
  return 0;
}
