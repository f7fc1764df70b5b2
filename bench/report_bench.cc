// ombrilo-report at scale, on logs generated from a fixed seed
// (bench/sample_logs.cc), each figure beside its goal:
//   - one month of one target, against the naive script a user would write
//     (Python: read every line, split it, sort the latencies, take p95, count
//     runs of failures);
//   - a year of four targets (about 42 million lines in 1,460 files);
//   - peak memory against the input's size, for 1, 4 and 12 months;
//   - one 2 GB file of garbage.
//
//   build/bench/bench/report_bench [DIRECTORY]   (default: the temporary directory)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sample_logs.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds;
  double peakMiB;
  bool ok;
};

Run runProgram(const fs::path& directory, std::vector<std::string> arguments) {
  const auto start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024,
          WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The median of `times` runs.
Run median(const fs::path& directory, const std::vector<std::string>& arguments, int times) {
  std::vector<Run> runs;
  for (int i = 0; i < times; ++i) runs.push_back(runProgram(directory, arguments));
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run middle = runs[runs.size() / 2];
  for (const Run& run : runs) {
    middle.peakMiB = std::max(middle.peakMiB, run.peakMiB);
    middle.ok = middle.ok && run.ok;
  }
  return middle;
}

std::vector<std::string> report(std::vector<std::string> more = {}) {
  std::vector<std::string> arguments{OMBRILO_REPORT_BINARY, "--out", "page.html"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  arguments.push_back("log");
  return arguments;
}

double megabytes(const fs::path& directory) {
  std::uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(directory)) bytes += entry.file_size();
  return static_cast<double>(bytes) / (1 << 20);
}

constexpr const char* naiveScript = R"(import sys, glob
latencies, lost, run, runs, lines = [], 0, 0, 0, 0
for path in sorted(glob.glob(sys.argv[1] + '/*.csv')):
    for line in open(path):
        parts = line.rstrip('\n').split(',')
        if len(parts) != 2 or parts[0] == 'Timestamp':
            continue
        value = float(parts[1])
        lines += 1
        if value < 0:
            lost += 1
            run += 1
        else:
            runs += run > 0
            run = 0
            latencies.append(value)
runs += run > 0
latencies.sort()
p95 = latencies[max(0, -(-len(latencies) * 95 // 100) - 1)] if latencies else 0
print(lines, lost, runs, p95)
)";

void oneMonth(const fs::path& base) {
  const fs::path directory = base / "month";
  ombrilo::bench::SampleShape shape;
  shape.targets = {"223.5.5.5"};
  const std::size_t lines = ombrilo::bench::writeSampleLogs((directory / "log").string(), shape);
  std::ofstream(directory / "naive.py") << naiveScript;
  const Run ours = median(directory, report(), 5);
  std::printf("One month of one target: %zu lines in 31 files (%.1f MiB)\n", lines,
              megabytes(directory / "log"));
  std::printf("  ombrilo-report:      %.3f s (median of 5), peak %.1f MiB (goal < 64 MiB)\n",
              ours.seconds, ours.peakMiB);
  const Run naive = median(directory, {"python3", "naive.py", "log"}, 3);
  if (naive.ok) {
    std::printf("  naive Python script: %.3f s (median of 3), peak %.1f MiB\n", naive.seconds,
                naive.peakMiB);
    std::printf("  ratio:               %.1f x faster (goal >= 10 x)\n",
                naive.seconds / ours.seconds);
  } else {
    std::printf("  naive Python script: python3 is missing, no ratio\n");
  }
  fs::remove_all(directory);
}

void yearOfFour(const fs::path& base) {
  const fs::path directory = base / "year";
  ombrilo::bench::SampleShape shape;
  shape.targets = {"192.168.1.1", "223.5.5.5", "202.96.128.86", "example.com"};
  shape.year = 2025;
  shape.month = 1;
  shape.day = 1;
  shape.days = 365;
  std::fprintf(stderr, "writing a year of four targets...\n");
  const std::size_t lines = ombrilo::bench::writeSampleLogs((directory / "log").string(), shape);
  const double size = megabytes(directory / "log");
  const Run year = median(directory, report(), 3);
  std::printf("\nA year of four targets: %zu lines in %d files (%.0f MiB)\n", lines, 4 * shape.days,
              size);
  std::printf(
      "  ombrilo-report:      %.2f s (median of 3; goal < 4 s), peak %.1f MiB (goal < 64 MiB)\n",
      year.seconds, year.peakMiB);
  std::printf("\nPeak memory against the input (four targets; goal: flat, < 64 MiB):\n");
  for (const auto& [months, to] :
       {std::pair{1, "2025-01-31"}, std::pair{4, "2025-04-30"}, std::pair{12, "2025-12-31"}}) {
    const Run run = median(directory, report({"--from", "2025-01-01", "--to", to}), 1);
    std::printf("  %2d month(s): %6.2f s, peak %5.1f MiB, input about %4.0f MiB\n", months,
                run.seconds, run.peakMiB, size * months / 12);
  }
  fs::remove_all(directory);
}

void garbage(const fs::path& base) {
  const fs::path directory = base / "garbage";
  fs::create_directories(directory / "log");
  {
    // Long lines, short lines, binary bytes, and a stretch of 200 MB without a line feed.
    std::ofstream file(directory / "log" / "ping_x_2026_11_01.csv", std::ios::binary);
    std::string block;
    for (int i = 0; i < 4096; ++i)
      block += "12:00:0" + std::to_string(i % 10) + ",xx\x01\xff garbage\n";
    block.resize(1 << 20, '#');
    const std::string noNewline(1 << 20, 'z');
    for (int mb = 0; mb < 2048; ++mb) file << (mb >= 1000 && mb < 1200 ? noNewline : block);
  }
  const Run run = median(directory, report(), 1);
  std::printf("\nOne 2 GB file of garbage: %.2f s, peak %.1f MiB (goal < 64 MiB)\n", run.seconds,
              run.peakMiB);
  fs::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                        ("ombrilo-report-bench-" + std::to_string(getpid()));
  oneMonth(base);
  yearOfFour(base);
  garbage(base);
  fs::remove_all(base);
  return 0;
}
