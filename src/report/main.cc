// ombrilo-report: one offline evidence page from Ombrilo's daily CSV logs.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "common/text_format.h"
#include "platform/console_text.h"
#include "report/console_window.h"
#include "report/page/html_page.h"
#include "report/page/json_output.h"
#include "report/page/output_file.h"
#include "report/read/log_collection.h"

using namespace ombrilo::report;
using ombrilo::allDigits;
using ombrilo::decimalNumber;
using ombrilo::StandardStream;
using ombrilo::writeText;

namespace {

// The defaults told here are set elsewhere: the page's name in `Options`, the directory "log" at
// the end of `parseArguments`. Change them together.
constexpr const char* usage =
    R"(Usage: ombrilo-report [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--out FILE] [--json FILE]
                     [--min-outage N] [--label TARGET=NAME]... [--utc-offset +HH:MM] [--open] [PATH ...]

Turns Ombrilo's daily CSV logs into one self-contained HTML page (inline CSS and
SVG, no script, no network) that shows what happened to each target: probes,
loss, latency (min, average, max, p50, p95, p99, jitter), every outage, the
stretches without data, loss and p95 by hour of day, and latency timelines.

  PATH           log directories or CSV files named ping_<target>_<YYYY_MM_DD>.csv
                 (default: the directory "log")
  --from DATE    first day to include (default: the first day in the logs)
  --to DATE      last day to include (default: the last day in the logs)
  --out FILE     the HTML page (default: ombrilo-report.html); - for standard output
  --json FILE    also write every figure of the page as JSON; - for standard output
  --min-outage N this many lost probes in a row make an outage (default 3, 9 s);
                 shorter runs are scattered loss
  --label T=NAME show NAME beside target T, e.g. --label "192.168.1.1=Router / 路由器"
  --utc-offset O the monitoring machine's fixed offset from UTC, e.g. +08:00,
                 without daylight saving (default: the daylight-saving rules of
                 this machine's time zone, TZ included; the logs record none)
  --open         open the page with the system's handler once it is written
  --help         this text

All times are the local time of the machine that ran the monitor, as the
logs hold them. Exit status: 0 done, 1 done but a path could not be read (or
nothing could), 2 a usage error or an output that would overwrite an input.
)";

struct Options {
  CollectOptions collect;
  std::vector<std::pair<std::string, std::string>> labels;
  // The offset as typed, for the report; the seconds worked out from it go to `collect.zone`.
  std::string utcOffset;
  std::string out = "ombrilo-report.html";
  // Empty means that no JSON is written.
  std::string json;
  bool open = false;
};

// Stops at the first fault with its text in `error`, leaving `options` partly filled, so the
// caller must not use them after false. A repeated option replaces its earlier value, whereas
// labels and paths add up.
bool parseArguments(const std::vector<std::string>& arguments, Options& options,
                    std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Takes the next argument and moves `i` past it, so the loop does not read it again as an
    // option. It does not look at the text: "-" and "-05:30" are values like others. At the end of
    // the list it gives null, which each caller turns into its own message.
    const auto value = [&]() -> const char* {
      return i + 1 < arguments.size() ? arguments[++i].c_str() : nullptr;
    };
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
      // An empty name is refused because an empty `json` already means that none was asked for.
      if (!text || *text == '\0') {
        error = argument + " needs a file name";
        return false;
      }
      (argument == "--out" ? options.out : options.json) = text;
    } else if (argument == "--min-outage") {
      const char* text = value();
      int count = 0;
      const std::string_view digits = text ? text : "";
      // `from_chars` stops at the first character that is no digit, so `end` must reach the end of
      // the text: "3x" is refused for what is left over, "" for having no number, and a number too
      // large for `int` through `failure`.
      const auto [end, failure] =
          std::from_chars(digits.data(), digits.data() + digits.size(), count);
      if (failure != std::errc{} || end != digits.data() + digits.size() || count < 1 ||
          count > 100000) {
        error = "--min-outage needs a whole number of probes from 1 to 100000";
        return false;
      }
      options.collect.minOutage = count;
    } else if (argument == "--label") {
      const char* text = value();
      const std::string label = text ? text : "";
      // Split at the first equals sign, so a name may hold more of them: "a=b=c" labels target "a"
      // as "b=c". An empty name is accepted, an empty target is not.
      const std::size_t equals = label.find('=');
      if (equals == std::string::npos || equals == 0) {
        error = "--label needs TARGET=NAME";
        return false;
      }
      options.labels.emplace_back(label.substr(0, equals), label.substr(equals + 1));
    } else if (argument == "--utc-offset") {
      const char* text = value();
      const std::string_view offset = text ? text : "";
      // "+HH:MM" or "-HH:MM", at most 14 hours.
      const bool valid = offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') &&
                         offset[3] == ':' && allDigits(offset.substr(1, 2)) &&
                         allDigits(offset.substr(4)) && decimalNumber(offset.substr(1, 2)) <= 14 &&
                         decimalNumber(offset.substr(4)) < 60;
      if (!valid) {
        error = "--utc-offset needs an offset such as +08:00 or -05:30";
        return false;
      }
      options.utcOffset = offset;
      // The sign is applied last, from its own character, because the hours alone could not carry
      // it in "-00:30". For "-05:30" this gives 5 * 3600 + 30 * 60 = 19800, stored as -19800.
      const std::int64_t seconds =
          decimalNumber(offset.substr(1, 2)) * 3600 + decimalNumber(offset.substr(4)) * 60;
      options.collect.zone.fixedOffset = offset[0] == '-' ? -seconds : seconds;
    } else if (argument == "--open") {
      options.open = true;
    } else if (argument.starts_with("--")) {
      error = "unknown option " + argument;
      return false;
    } else {
      // Whatever does not begin with two dashes is a path; whether it exists is found out by
      // `collect`.
      options.collect.paths.push_back(argument);
    }
  }
  // Compared only after the loop, since the two options may come in either order. Equal days are
  // allowed and make a window of one day.
  if (options.collect.fromDay && options.collect.toDay &&
      *options.collect.fromDay > *options.collect.toDay) {
    error = "--from " + isoDate(*options.collect.fromDay) + " is after --to " +
            isoDate(*options.collect.toDay);
    return false;
  }
  if (options.collect.paths.empty()) options.collect.paths.push_back("log");
  return true;
}

// Names from file names go to a terminal: its control characters must not.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Where `char` is signed, a UTF-8 byte such as 0xE8 is negative and would pass for a control
    // character below 0x20. As an unsigned value it is copied unchanged, so Chinese names stay
    // readable, while a line feed becomes the four characters \x0A.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Goes to standard error, so that a message never mixes with a page or JSON sent to standard
// output.
void complain(const std::string& text) {
  writeText(StandardStream::error, "ombrilo-report: " + text + "\n");
}

void printSummary(StandardStream out, const Report& report) {
  for (const TargetData& data : report.targets) {
    const TargetAnalysis& a = data.analysis;
    const std::string name =
        printable(a.target) + (data.folder.empty() ? "" : " (" + printable(data.folder) + ")");
    // A target without probes gets this line alone: the share of lost probes below would have
    // nothing to be a share of.
    if (a.probes == 0) {
      writeText(out, name + ": no data in the window\n");
      continue;
    }
    // As the page: a share never rounded to all or nothing, no p95 without an answer.
    const std::string p95 = a.latency ? ombrilo::fixedDecimals(a.latency->p95, 1) + " ms" : "–";
    std::string line = name;
    line.append(": ").append(std::to_string(a.probes)).append(" probes, ");
    line.append(std::to_string(a.lost())).append(" lost (");
    line.append(percentText(a.lost(), a.probes)).append("%), p95 ").append(p95).append(", ");
    line.append(std::to_string(a.outages.size())).append(" outage(s), ");
    line.append(std::to_string(a.gaps.size())).append(" no-data gap(s), ");
    line.append(std::to_string(data.unparsedLines)).append(" unparsed line(s)\n");
    writeText(out, line);
  }
  if (report.copiesSetAside > 0) {
    writeText(out,
              std::to_string(report.copiesSetAside) + " file(s) set aside: copies of files read\n");
  }
  if (!report.notLogFiles.empty()) {
    writeText(out,
              std::to_string(report.notLogFiles.size()) + " file(s) skipped: not a log file:\n");
    for (const std::string& name : report.notLogFiles) {
      std::string line = "  ";
      line.append(printable(name)).append("\n");
      writeText(out, line);
    }
  }
}

// Reads the logs, checks the output names, builds the report, writes the page and then the JSON,
// and returns the exit status. Nothing is written before the check has passed, so a run that ends
// earlier leaves existing files as they were.
int run(const Options& options) {
  const auto started = std::chrono::steady_clock::now();
  bool showedProgress = false;
  auto shownAt = started;
  // After the first second, four times a second at most.
  const auto progress = [&](std::size_t done, std::size_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (now - started < std::chrono::seconds(1) || now - shownAt < std::chrono::milliseconds(250))
      return;
    showedProgress = true;
    shownAt = now;
    writeText(StandardStream::error,
              "\rreading " + std::to_string(done) + "/" + std::to_string(total) + " files...");
  };
  Collection collection = collect(options.collect, progress);
  // The progress line rewrites itself with a carriage return and has no line feed of its own;
  // without this one the first complaint would continue on it.
  if (showedProgress) writeText(StandardStream::error, "\n");
  // Printed before the test for an empty result, so that "no log files found" comes after the
  // reasons for it.
  for (const std::string& problem : collection.problems) complain(printable(problem));
  if (collection.targets.empty()) {
    complain("no log files found");
    return 1;
  }

  // Both names are checked together and before either is written, since writing over a log would
  // destroy what the report is made from. The check has to follow `collect`, which supplies the
  // list of files read.
  std::vector<std::filesystem::path> outputs{utf8Path(options.out)};
  if (!options.json.empty()) outputs.push_back(utf8Path(options.json));
  const std::string conflict = outputConflict(outputs, collection.inputFiles);
  if (!conflict.empty()) {
    complain(conflict + "; nothing was written");
    return 2;
  }

  // Has to be taken before `collection` is moved from below; the exit status at the end depends on
  // it.
  const bool allRead = collection.problems.empty();
  Report report;
  // Fills the `LogContents` part of the report only. The remaining fields are set one by one
  // below, and `collection` is not to be read after this.
  static_cast<LogContents&>(report) = std::move(collection);
  report.minOutage = options.collect.minOutage;
  report.labels = options.labels;
  report.monitorUtcOffset = options.utcOffset;
  const char* zone = std::getenv("TZ");
  if (zone && *zone) report.zoneName = std::string("TZ=") + zone;
  // One reading of the clock serves both the time shown and its UTC offset, so the two agree even
  // if the clocks change during the run.
  const std::time_t now = std::time(nullptr);
  char generated[32];
  std::strftime(generated, sizeof generated, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  report.generatedAt = generated;
  report.utcOffset = ombrilo::utcOffsetAt(now);

  // The page comes first, and if it fails the JSON is not tried. The message is then led by the
  // name of the output that failed.
  std::string error = writeOutput(utf8Path(options.out), renderHtml(report));
  if (error.empty() && !options.json.empty()) {
    error =
        writeOutput(utf8Path(options.json), [&](const TextSink& put) { writeJson(report, put); });
    if (!error.empty()) error = options.json + ": " + error;
  } else if (!error.empty()) {
    error = options.out + ": " + error;
  }
  if (!error.empty()) {
    complain("cannot write " + error);
    return 1;
  }
  // What goes to standard output must be the page or the JSON alone.
  const bool toStandardOutput =
      options.out == standardOutputName || options.json == standardOutputName;
  const StandardStream console = toStandardOutput ? StandardStream::error : StandardStream::output;
  printSummary(console, report);
  writeText(console,
            "Wrote " + options.out + (options.json.empty() ? "" : " and ") + options.json + "\n");
  // A page sent to standard output leaves no file to open. A failure to open is only reported: the
  // page is already written, so the exit status stays as it is.
  if (options.open && options.out != standardOutputName) {
    const std::string openError = openWithSystem(options.out);
    if (!openError.empty()) {
      complain("cannot open " + options.out + ": " + openError);
    }
  }
  // Status 1 here still means that the outputs were written, but from fewer logs than were asked
  // for.
  return allRead ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = programArguments(argc, argv);
  for (const std::string& argument : arguments) {
    // Looked for among all arguments before any is parsed, so the help appears even beside a
    // faulty option.
    if (argument == "--help" || argument == "-h") {
      writeText(StandardStream::output, usage);
      return 0;
    }
  }
  Options options;
  std::string error;
  if (!parseArguments(arguments, options, error)) {
    writeText(StandardStream::error, "ombrilo-report: " + error + "\n\n" + usage);
    return 2;
  }
  // A double-click in Explorer: make the page of "log", show it, and keep the
  // window open until it has been read.
  const bool ownWindow = arguments.empty() && startedInOwnConsoleWindow();
  if (ownWindow) options.open = true;
  // The status is kept across the wait: a failed run also holds the window open, so its message
  // can be read, and still returns its own status.
  const int status = run(options);
  if (ownWindow) {
    writeText(StandardStream::output, "\nPress Enter to close. / 按回车键关闭。\n");
    waitForEnter();
  }
  return status;
}
