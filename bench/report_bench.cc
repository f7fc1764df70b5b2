// ombrilo-report at scale, on logs generated from a fixed seed
// (bench/sample_logs.cc), each figure beside its goal:
//   - one month of one target, against the naive script a user would write
//     (Python: read every line, split it, sort the latencies, take p95, count
//     runs of failures);
//   - a year of four targets (about 42 million lines in 1,460 files);
//   - peak memory against the input's size, for 1, 4 and 12 months;
//   - one 2 GB file of garbage;
//   - a year of 2.6 million outages, and one of 10.5 million distinct latencies.
//
//   build/bench/bench/report_bench [DIRECTORY [CASE...]]
//   (default: the temporary directory, every case)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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
  // Anything still in the stdout buffer would be copied by fork, and the child's freopen would
  // then write it a second time.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // Changing directory in the child alone lets log and page.html be given as relative names
    // while the benchmark stays where it is.
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails, for example when python3 is missing. The 127 makes ok false,
    // and _exit leaves the parent's copied buffers and exit handlers alone.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this child, where getrusage would give the largest of all children
  // so far. Linux counts ru_maxrss in KiB, so 1024 turns it into MiB.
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
  // Only the time is the median; the peak is the largest of the runs, and ok needs them all. Runs
  // of 1.0, 1.2 and 3.0 s with peaks of 40, 42 and 41 MiB give 1.2 s and 42 MiB. There must be at
  // least one run, or there is no middle.
  Run middle = runs[runs.size() / 2];
  for (const Run& run : runs) {
    middle.peakMiB = std::max(middle.peakMiB, run.peakMiB);
    middle.ok = middle.ok && run.ok;
  }
  return middle;
}

// Extra options go in front of the log directory. page.html and log are relative to the case
// directory, because runProgram changes there before it starts the report.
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

// The 95th percentile is the nearest rank, rounded up by negating around a floor division: 10
// latencies give -950 // 100 = -10, so rank 10 and index 9. A run of losses is counted when the
// next answer ends it, and the line after the loops counts one still open at the end of the files.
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
  // The 31 in the text is fixed, so it has to follow the default number of days in SampleShape.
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
  // The three runs work on the same year of logs and differ only in the date range. The input size
  // is a share by months, so it is approximate: of 1200 MiB, 4 months count as 400.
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
    // 4096 lines of 22 bytes make 90,112 bytes; the rest of the 1 MiB becomes one stretch of #
    // that runs on into the first line of the next block.
    block.resize(1 << 20, '#');
    const std::string noNewline(1 << 20, 'z');
    for (int mb = 0; mb < 2048; ++mb) file << (mb >= 1000 && mb < 1200 ? noNewline : block);
  }
  const Run run = median(directory, report(), 1);
  std::printf("\nOne 2 GB file of garbage: %.2f s, peak %.1f MiB (goal < 64 MiB)\n", run.seconds,
              run.peakMiB);
  fs::remove_all(directory);
}

// A day's file as the monitor writes it, one line per 3 s, each latency from `value`.
template <class Value>
void writeDay(const fs::path& file, Value value) {
  std::string text = "Timestamp,Latency_ms\n";
  char line[64];
  // 28,800 lines of 3 s fill 24 hours: the last, 28799, is at 86,397 s, or 23:59:57.
  for (int i = 0; i < 28800; ++i) {
    const int seconds = i * 3;
    std::snprintf(line, sizeof line, "%02d:%02d:%02d,%s\n", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, value(i).c_str());
    text += line;
  }
  std::ofstream(file, std::ios::binary) << text;
}

// 28,800 is a multiple of 4, so each day ends on an answer and no outage runs past midnight: 7,200
// a day, 2,628,000 in 365 days.
std::string outagesLatency(int, int i) { return i % 4 == 3 ? "21.00" : "-1.00"; }

std::string distinctLatency(int day, int i) {
  const int value = day * 28800 + i;
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", value / 100, value % 100);
  return text;
}

// Logs built to make a report hold as much as it can: a year of one target
// that loses 3 probes and answers 1 (2.6 million outages), and a year of
// latencies that are all different (10.5 million distinct values).
void hostile(const fs::path& base) {
  struct Case {
    const char* title;
    const char* target;
    std::string (*latency)(int day, int line);
  };
  const fs::path directory = base / "hostile";
  for (const Case& c :
       {Case{"A year of 3 lost, 1 answered (2.6 million outages)", "outages", outagesLatency},
        Case{"A year of 10.5 million distinct latencies", "distinct", distinctLatency}}) {
    // Clears the logs of the case before, which would otherwise lie beside the new ones in the
    // directory the report is given.
    fs::remove_all(directory);
    fs::create_directories(directory / "log");
    using namespace std::chrono;
    for (int day = 0; day < 365; ++day) {
      // Adding days to sys_days lets the calendar handle month ends: day 31 becomes 2025-02-01.
      const year_month_day date{sys_days{2025y / January / 1} + days{day}};
      char file[80];
      std::snprintf(file, sizeof file, "ping_%s_%d_%02u_%02u.csv", c.target,
                    static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                    static_cast<unsigned>(date.day()));
      writeDay(directory / "log" / file, [&](int i) { return c.latency(day, i); });
    }
    const Run run = median(directory, report({"--json", "page.json"}), 1);
    std::printf("\n%s:\n  %.2f s, peak %.1f MiB (goal < 64 MiB), page %.2f MiB, JSON %.0f MiB\n",
                c.title, run.seconds, run.peakMiB,
                static_cast<double>(fs::file_size(directory / "page.html")) / (1 << 20),
                static_cast<double>(fs::file_size(directory / "page.json")) / (1 << 20));
  }
  fs::remove_all(directory);
}

}  // namespace

int main(int argc, char** argv) {
  // The process id keeps runs side by side apart, and the remove_all at the end deletes this
  // subdirectory but not the DIRECTORY given.
  const fs::path base = (argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path()) /
                        ("ombrilo-report-bench-" + std::to_string(getpid()));
  // Further arguments choose cases: month, year, garbage, hostile.
  const auto chosen = [&](std::string_view name) {
    // With no case named, all of them run. A name that matches none of the four is ignored.
    return argc <= 2 || std::find(argv + 2, argv + argc, name) != argv + argc;
  };
  if (chosen("month")) oneMonth(base);
  if (chosen("year")) yearOfFour(base);
  if (chosen("garbage")) garbage(base);
  if (chosen("hostile")) hostile(base);
  fs::remove_all(base);
  return 0;
}
