// ombrilo-report: one offline evidence page from Ombrilo's daily CSV logs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "report/html_page.h"
#include "report/json_output.h"
#include "report/log_collection.h"

using namespace ombrilo::report;

namespace {

constexpr const char* usage =
    R"(Usage: ombrilo-report [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--out FILE] [--json FILE] [PATH ...]

Turns Ombrilo's daily CSV logs into one self-contained HTML page (inline CSS and
SVG, no script, no network) that shows what happened to each target: probes,
loss, latency (min, average, max, p50, p95, p99, jitter), every outage, the
stretches without data, loss and p95 by hour of day, and latency timelines.

  PATH           log directories or CSV files named ping_<target>_<YYYY_MM_DD>.csv
                 (default: the directory "log")
  --from DATE    first day to include (default: the first day in the logs)
  --to DATE      last day to include (default: the last day in the logs)
  --out FILE     the HTML page (default: ombrilo-report.html)
  --json FILE    also write every figure of the page as JSON
  --help         this text

All times are the local time of the machine that ran the monitor, as the
logs hold them.
)";

struct Options {
  CollectOptions collect;
  std::string out = "ombrilo-report.html";
  std::string json;
};

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (argument == "--from" || argument == "--to") {
      const char* text = value();
      const auto day = text ? parseIsoDate(text) : std::nullopt;
      if (!day) {
        error = argument + " needs a date as YYYY-MM-DD";
        return false;
      }
      (argument == "--from" ? options.collect.fromDay : options.collect.toDay) = day;
    } else if (argument == "--out" || argument == "--json") {
      const char* text = value();
      if (!text) {
        error = argument + " needs a file name";
        return false;
      }
      (argument == "--out" ? options.out : options.json) = text;
    } else if (argument.starts_with("--")) {
      error = "unknown option " + argument;
      return false;
    } else {
      options.collect.paths.push_back(argument);
    }
  }
  if (options.collect.paths.empty()) options.collect.paths.push_back("log");
  return true;
}

// The offset from UTC of this machine's local time now.
std::string utcOffset(std::time_t now) {
  std::tm utc = *std::gmtime(&now);
  utc.tm_isdst = -1;  // read as local time: mktime finds out about daylight saving
  const auto offset = static_cast<long>(std::difftime(now, std::mktime(&utc)));
  char text[48];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                std::labs(offset) / 3600, std::labs(offset) / 60 % 60);
  return text;
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!parseArguments(argc, argv, options, error)) {
    std::fprintf(stderr, "ombrilo-report: %s\n\n%s", error.c_str(), usage);
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  bool showedProgress = false;
  const auto progress = [&](std::size_t done, std::size_t total) {
    if (std::chrono::steady_clock::now() - started < std::chrono::seconds(1) && !showedProgress)
      return;
    showedProgress = true;
    std::fprintf(stderr, "\rreading %zu/%zu files...", done, total);
  };
  std::vector<std::string> problems;
  Report report;
  report.targets = collect(options.collect, problems, progress);
  if (showedProgress) std::fputs("\n", stderr);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "ombrilo-report: %s\n", problem.c_str());
  if (report.targets.empty()) {
    std::fprintf(stderr, "ombrilo-report: no log files found\n");
    return 1;
  }

  std::int64_t first = INT64_MAX, last = INT64_MIN;
  for (const TargetData& data : report.targets) {
    if (data.probes.empty()) continue;
    first = std::min(first, data.probes.front().time);
    last = std::max(last, data.probes.back().time);
  }
  if (first > last) first = last = 0;
  // Without dates, the window runs from the hour of the first probe to the end of the hour of the
  // last.
  report.windowStart =
      options.collect.fromDay ? *options.collect.fromDay * 86400 : first / 3600 * 3600;
  report.windowEnd =
      options.collect.toDay ? (*options.collect.toDay + 1) * 86400 : (last / 3600 + 1) * 3600;
  const std::time_t now = std::time(nullptr);
  char generated[32];
  std::strftime(generated, sizeof generated, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  report.generatedAt = generated;
  report.utcOffset = utcOffset(now);

  if (!writeFile(options.out, renderHtml(report))) {
    std::fprintf(stderr, "ombrilo-report: cannot write %s\n", options.out.c_str());
    return 1;
  }
  if (!options.json.empty() && !writeFile(options.json, renderJson(report))) {
    std::fprintf(stderr, "ombrilo-report: cannot write %s\n", options.json.c_str());
    return 1;
  }
  for (const TargetData& data : report.targets) {
    const TargetAnalysis& a = data.analysis;
    std::printf(
        "%s: %lld probes, %lld lost (%.2f%%), p95 %.1f ms, %zu outage(s), %zu no-data gap(s), %zu "
        "unparsed line(s)\n",
        a.target.c_str(), static_cast<long long>(a.probes), static_cast<long long>(a.lost()),
        a.lossPercent(), a.latency ? a.latency->p95 : 0.0, a.outages.size(), a.gaps.size(),
        data.unparsedLines);
  }
  std::printf("Wrote %s%s%s\n", options.out.c_str(), options.json.empty() ? "" : " and ",
              options.json.c_str());
  return 0;
}
