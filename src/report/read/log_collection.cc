#include "report/read/log_collection.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include "records/route_log.h"
#include "report/analyse/incidents.h"
#include "report/analyse/real_timeline.h"
#include "report/analyse/route_hops.h"
#include "report/analyse/route_trace_keeper.h"
#include "report/page/output_file.h"

namespace ombrilo::report {
namespace {
namespace fs = std::filesystem;

struct LogFile {
  fs::path path;       // as found
  fs::path canonical;  // the file itself, whichever way it was reached
  LogFileName name;
  std::uintmax_t size = 0;
};

struct Series {
  std::string nameTarget;
  std::string folder;
  std::vector<const LogFile*> files;  // in date order
};

std::string reason(const std::error_code& error) { return error.message(); }

void addFile(const fs::path& path, const LogFileName& name, std::vector<LogFile>& files) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  if (error) canonical = fs::absolute(path, error);
  files.push_back({path, canonical, name, fs::file_size(path, error)});
}

// Why a name that parses as a log file's cannot be one, or nothing.
std::optional<std::string> notALog(const LogFileName& name, const fs::file_status& status) {
  if (!fs::is_regular_file(status)) return "not a regular file";
  if (name.target.empty()) return "no target in the name";
  return std::nullopt;
}

std::vector<LogFile> findFiles(const std::vector<std::string>& paths, Collection& collection,
                               std::vector<LogFile>& routeFiles) {
  std::vector<LogFile> files;
  for (const std::string& text : paths) {
    const fs::path path = utf8Path(text);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
      collection.problems.push_back(text + ": " + reason(error));
    } else if (fs::is_directory(status)) {
      fs::directory_iterator entries(path, error);
      if (error) collection.problems.push_back(text + ": " + reason(error));
      for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        const fs::file_status entryStatus = entries->status(entryError);
        const auto name = parseLogFileName(utf8Text(entries->path().filename()));
        const auto why = name ? notALog(*name, entryStatus) : std::nullopt;
        const auto route =
            name ? std::nullopt : parseRouteFileName(utf8Text(entries->path().filename()));
        if (name && !why) {
          addFile(entries->path(), *name, files);
        } else if (route && fs::is_regular_file(entryStatus) && !route->target.empty()) {
          addFile(entries->path(), *route, routeFiles);
        } else if (name) {
          // A FIFO named like a log would hang the reading; it is named instead.
          collection.notLogFiles.push_back(utf8Text(entries->path()) + " (" + *why + ")");
        } else if (fs::is_regular_file(entryStatus)) {
          collection.notLogFiles.push_back(utf8Text(entries->path()));
        }
      }
      if (error) collection.problems.push_back(text + ": " + reason(error));
    } else if (!fs::is_regular_file(status)) {
      collection.problems.push_back(text + ": not a regular file or a directory");
    } else if (const auto name = parseLogFileName(utf8Text(path.filename()))) {
      if (const auto why = notALog(*name, status)) {
        collection.problems.push_back(text + ": " + *why);
      } else {
        addFile(path, *name, files);
        // Its route file beside it, as a folder's would be read.
        const std::string csv = utf8Text(path.filename());
        const fs::path route =
            path.parent_path() / utf8Path("route_" + csv.substr(5, csv.size() - 9) + ".txt");
        if (fs::is_regular_file(fs::status(route, error))) addFile(route, *name, routeFiles);
      }
    } else {
      collection.problems.push_back(text + ": not named ping_<target>_<YYYY_MM_DD>.csv");
    }
  }
  std::sort(collection.notLogFiles.begin(), collection.notLogFiles.end());
  // A file reached twice (alone and through its folder, or through a link) counts once.
  for (std::vector<LogFile>* list : {&files, &routeFiles}) {
    std::sort(list->begin(), list->end(), [](const LogFile& a, const LogFile& b) {
      return std::tie(a.canonical, a.path) < std::tie(b.canonical, b.path);
    });
    list->erase(
        std::unique(list->begin(), list->end(),
                    [](const LogFile& a, const LogFile& b) { return a.canonical == b.canonical; }),
        list->end());
  }
  for (const LogFile& file : files) collection.inputFiles.push_back(file.canonical);
  for (const LogFile& file : routeFiles) collection.inputFiles.push_back(file.canonical);
  return files;
}

// Whether the first `shorter.size` bytes of both files are the same.
bool isPrefixOf(const LogFile& shorter, const LogFile& longer) {
  std::FILE* a = openFile(shorter.path, "rb");
  std::FILE* b = openFile(longer.path, "rb");
  bool same = a != nullptr && b != nullptr;
  char bufferA[65536];
  char bufferB[65536];
  for (std::uintmax_t left = shorter.size; same && left > 0;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintmax_t>(left, sizeof bufferA));
    same = std::fread(bufferA, 1, want, a) == want && std::fread(bufferB, 1, want, b) == want &&
           std::memcmp(bufferA, bufferB, want) == 0;
    left -= want;
  }
  if (a) std::fclose(a);
  if (b) std::fclose(b);
  return same;
}

// Same-named files from different folders: a copy (the same lines, or the
// first part of them) is set aside; anything else comes from another machine
// watching the same target, whose series then stay apart, folder by folder.
std::vector<Series> formSeries(std::vector<LogFile>& files, Collection& collection) {
  std::map<std::string, std::vector<LogFile*>> byName;
  for (LogFile& file : files) byName[utf8Text(file.path.filename())].push_back(&file);
  std::set<const LogFile*> setAside;
  std::set<std::string> splitTargets;
  for (auto& [name, group] : byName) {
    std::sort(group.begin(), group.end(), [](const LogFile* a, const LogFile* b) {
      return std::tie(b->size, a->path) < std::tie(a->size, b->path);
    });
    std::vector<const LogFile*> kept;
    for (const LogFile* file : group) {
      const bool copy = std::any_of(kept.begin(), kept.end(),
                                    [&](const LogFile* k) { return isPrefixOf(*file, *k); });
      if (copy) {
        setAside.insert(file);
      } else {
        kept.push_back(file);
      }
    }
    if (kept.size() > 1) splitTargets.insert(group.front()->name.target);
  }
  collection.copiesSetAside = setAside.size();

  std::map<std::pair<std::string, std::string>, Series> series;
  for (const LogFile& file : files) {
    if (setAside.count(&file)) continue;
    const std::string folder = splitTargets.count(file.name.target)
                                   ? utf8Text(file.path.parent_path().generic_u8string())
                                   : "";
    Series& s = series[{file.name.target, folder}];
    s.nameTarget = file.name.target;
    s.folder = folder;
    s.files.push_back(&file);
  }
  std::vector<Series> result;
  for (auto& [key, s] : series) {
    std::stable_sort(s.files.begin(), s.files.end(),
                     [](const LogFile* a, const LogFile* b) { return a->name.day < b->name.day; });
    result.push_back(std::move(s));
  }
  return result;
}

// Reads one file a buffer at a time; probes go to `sink`. False if it could not be read.
bool readFile(const LogFile& file, std::size_t& unparsed,
              const std::function<void(const Probe&)>& sink, std::string& problem) {
  std::FILE* stream = openFile(file.path, "rb");
  if (stream == nullptr) {
    problem = utf8Text(file.path) + ": " + std::strerror(errno);
    return false;
  }
  LineReader reader(stream);
  DayFileParser parser(file.name.day);
  std::string_view line;
  bool whole = false;
  while (reader.next(line, whole)) {
    if (const auto probe = parser.line(line, whole)) sink(*probe);
  }
  unparsed += parser.unparsed();
  if (reader.failed()) problem = utf8Text(file.path) + ": read error";
  std::fclose(stream);
  return !reader.failed();
}

// The earliest (or latest) probe of a series in [from, to), from its first
// (or last) file that holds any.
std::optional<std::int64_t> edgeProbe(const Series& series, bool earliest, std::int64_t from,
                                      std::int64_t to) {
  const std::size_t count = series.files.size();
  for (std::size_t i = 0; i < count; ++i) {
    const LogFile& file = *series.files[earliest ? i : count - 1 - i];
    // A day's file holds that day and, in its last line, perhaps the next.
    if (file.name.day * 86400 >= to || (file.name.day + 2) * 86400 <= from) continue;
    std::optional<std::int64_t> edge;
    std::size_t unparsed = 0;
    std::string problem;
    readFile(
        file, unparsed,
        [&](const Probe& p) {
          if (p.time < from || p.time >= to) return;
          edge = !edge ? p.time : earliest ? std::min(*edge, p.time) : std::max(*edge, p.time);
        },
        problem);
    if (edge) return edge;
  }
  return std::nullopt;
}

std::int64_t hourStart(std::int64_t seconds) {
  return (seconds >= 0 ? seconds : seconds - 3599) / 3600 * 3600;
}

// Files dated a year or more away from the middle of all the others (a clock
// reset to 1970) would stretch every chart over decades: on a side of the
// window that was not asked for, they are left out and named.
void setAsideFarDated(const CollectOptions& options, std::vector<Series>& series,
                      Collection& collection) {
  std::vector<std::int64_t> days;
  for (const Series& s : series) {
    for (const LogFile* file : s.files) days.push_back(file->name.day);
  }
  if (days.size() < 2) return;
  const auto middleAt = days.begin() + static_cast<std::ptrdiff_t>(days.size() / 2);
  std::nth_element(days.begin(), middleAt, days.end());
  const std::int64_t middle = days[days.size() / 2];
  for (Series& s : series) {
    std::erase_if(s.files, [&](const LogFile* file) {
      const bool far = (!options.fromDay && file->name.day < middle - 366) ||
                       (!options.toDay && file->name.day > middle + 366);
      if (far) collection.farDatedFiles.push_back(utf8Text(file->path));
      return far;
    });
  }
  std::sort(collection.farDatedFiles.begin(), collection.farDatedFiles.end());
}

// The window is what was asked for; without dates it runs from the hour of
// the first probe to the end of the hour of the last. The data's own span,
// in whole hours, is what the charts draw.
void chooseWindow(const CollectOptions& options, const std::vector<Series>& series,
                  Collection& collection) {
  std::optional<std::int64_t> firstDay, lastDay;
  for (const Series& s : series) {
    for (const LogFile* file : s.files) {
      firstDay = std::min(firstDay.value_or(file->name.day), file->name.day);
      lastDay = std::max(lastDay.value_or(file->name.day), file->name.day);
    }
  }
  const std::int64_t askedFrom = options.fromDay ? *options.fromDay * 86400 : INT64_MIN;
  const std::int64_t askedTo = options.toDay ? (*options.toDay + 1) * 86400 : INT64_MAX;
  std::optional<std::int64_t> first, last;
  for (const Series& s : series) {
    if (const auto edge = edgeProbe(s, true, askedFrom, askedTo))
      first = std::min(first.value_or(*edge), *edge);
    if (const auto edge = edgeProbe(s, false, askedFrom, askedTo))
      last = std::max(last.value_or(*edge), *edge);
  }
  // Without a probe in it, the day asked for, else the days the file names give.
  std::int64_t start = options.fromDay ? askedFrom
                       : first         ? hourStart(*first)
                       : options.toDay ? askedTo - 86400
                                       : firstDay.value_or(0) * 86400;
  std::int64_t end = options.toDay     ? askedTo
                     : last            ? hourStart(*last) + 3600
                     : options.fromDay ? askedFrom + 86400
                                       : (lastDay.value_or(0) + 1) * 86400;
  if (end <= start) end = start + 86400;
  collection.windowStart = start;
  collection.windowEnd = end;
  if (first && last) {
    collection.dataStart = std::max(start, hourStart(*first));
    collection.dataEnd = std::min(end, hourStart(*last) + 3600);
  }
}

// What reading one file found besides its probes.
struct FileReading {
  std::size_t unparsed = 0;
  std::string problem;
  std::vector<Probe> probes;  // when read ahead
};

// Where a series' timeline stood at the start of each of its files read, by
// day, so that a later reading of some of them places their probes alike.
using TimelineStarts = std::map<std::int64_t, RealTimeline::State>;

// Files up to this size may be read ahead, whole, on a thread of their own;
// a day's file of probes every 3 s is about 0.4 MiB.
constexpr std::uintmax_t maxReadAhead = 8 << 20;

// Hands `sink` the probes of one series in the files of the days it wants,
// in the order the monitor wrote them, each placed on the series' one real
// timeline: a clock step carries over into the files after it. The first
// reading records in `starts` where the timeline stood at each file; a later
// one resumes there. With `readAhead`, when a processor is free for it, the
// next file is read while `sink` takes the probes of the one before.
void streamSeries(const Series& series, const std::function<bool(std::int64_t day)>& wantsDay,
                  const ZoneRule& rule, bool readAhead, TimelineStarts& starts, bool firstReading,
                  TargetData& counts, std::vector<std::string>& problems,
                  const std::function<void()>& fileDone,
                  const std::function<void(const Probe&)>& sink) {
  std::vector<const LogFile*> wanted;
  for (const LogFile* file : series.files) {
    if (wantsDay(file->name.day)) wanted.push_back(file);
  }
  RealTimeline timeline(rule);
  std::future<FileReading> ahead;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const bool wasReadAhead = ahead.valid();
    FileReading reading = wasReadAhead ? ahead.get() : FileReading{};
    if (readAhead && i + 1 < wanted.size() && wanted[i + 1]->size <= maxReadAhead) {
      try {
        ahead = std::async(std::launch::async, [file = wanted[i + 1]] {
          FileReading next;
          readFile(
              *file, next.unparsed, [&](const Probe& probe) { next.probes.push_back(probe); },
              next.problem);
          return next;
        });
      } catch (const std::system_error&) {
        // No thread to be had: the next file is read in turn.
      }
    }
    const std::int64_t day = wanted[i]->name.day;
    if (firstReading) {
      starts[day] = timeline.state();
    } else if (const auto start = starts.find(day); start != starts.end()) {
      timeline.resume(start->second);
    }
    const auto place = [&](Probe probe) {
      timeline.place(probe);
      sink(probe);
    };
    timeline.startFile();
    if (wasReadAhead) {
      for (const Probe& probe : reading.probes) place(probe);
    } else {
      readFile(*wanted[i], reading.unparsed, place, reading.problem);
    }
    if (firstReading && timeline.fileIsShared() &&
        counts.sharedFiles.size() < TargetData::maxSharedFiles) {
      counts.sharedFiles.push_back(wanted[i]->path.filename().string());
    }
    ++counts.files;
    counts.unparsedLines += reading.unparsed;
    if (!reading.problem.empty()) problems.push_back(reading.problem);
    fileDone();
  }
  counts.clockStepCount = timeline.stepCount();
  counts.clockSteps = timeline.steps();
}

// Whether the file of `day` can hold probes logged in [from, to). It may end
// with the probe stamped just after midnight; a margin of an hour covers that.
bool fileMayHold(std::int64_t day, std::int64_t from, std::int64_t to) {
  return day * 86400 < to && from < (day + 1) * 86400 + 3600;
}

// One series through one accumulator over the window.
TargetData readSeries(const Series& series, const LogContents& window, const ZoneRule& rule,
                      int minOutage, bool readAhead, TimelineStarts& starts,
                      std::vector<std::string>& problems, const std::function<void()>& fileDone) {
  const std::int64_t from = window.windowStart;
  const std::int64_t to = window.windowEnd;
  TargetData data;
  data.nameTarget = series.nameTarget;
  data.folder = series.folder;
  const auto [chartFrom, chartTo] = chartSpan(window);
  SeriesAccumulator accumulator(from, to, timelineColumns, true, minOutage, chartFrom, chartTo,
                                rule);
  streamSeries(
      series, [&](std::int64_t day) { return fileMayHold(day, from, to); }, rule, readAhead, starts,
      true, data, problems, fileDone,
      [&](const Probe& probe) {
        if (probe.time >= from && probe.time < to) accumulator.add(probe);
      });
  data.analysis = accumulator.finish(displayTarget(series.nameTarget));
  if (!series.folder.empty()) data.analysis.name += " (" + series.folder + ")";
  data.timeline = accumulator.takeTimeline();
  return data;
}

// The files of some incidents' days are read again, once for all of them,
// series by series: where the series' probes during an incident are still to
// be counted, and for the longest incidents of a minute or more, every
// series' timeline from an hour before to an hour after.
void readIncidents(const std::vector<Series>& series, const ZoneRule& rule,
                   std::vector<TimelineStarts>& starts, Collection& collection) {
  // Bounded, so that the page stays small whatever the logs hold.
  const std::size_t maxViews =
      std::min<std::size_t>(12, 36 / std::max<std::size_t>(1, series.size()));
  const auto longest = longestIndices(
      collection.incidents.records(), maxViews,
      [](const IncidentList::Record& r) { return r.realEnd - r.realStart; }, 60);
  for (const std::size_t index : longest) {
    const IncidentList::Record incident = collection.incidents.records()[index];
    // A clock set back within it can make its logged end the earlier.
    const std::int64_t from = std::min(incident.start, incident.end) - 3600;
    const std::int64_t to = std::max(incident.start, incident.end) + 3600 + 1;
    collection.incidentViews.push_back({incident.start, incident.end, from, to, {}});
  }
  const auto inView = [&](std::int64_t day) {
    return std::any_of(
        collection.incidentViews.begin(), collection.incidentViews.end(),
        [&](const IncidentView& view) { return fileMayHold(day, view.from, view.to); });
  };
  std::vector<const TargetAnalysis*> analyses;
  for (const TargetData& data : collection.targets) analyses.push_back(&data.analysis);
  std::vector<IncidentProbeCounter> counters =
      IncidentProbeCounter::forEach(collection.incidents, analyses);
  for (std::size_t i = 0; i < series.size(); ++i) {
    IncidentProbeCounter& counter = counters[i];
    if (collection.incidentViews.empty() && counter.empty()) continue;
    std::vector<TimelineBuilder> builders;
    builders.reserve(collection.incidentViews.size());
    for (const IncidentView& view : collection.incidentViews)
      builders.emplace_back(view.from, view.to, incidentColumns);
    TargetData counts;                 // counted on the first reading already
    std::vector<std::string> ignored;  // reported on the first reading already
    streamSeries(
        series[i], [&](std::int64_t day) { return counter.wantsDay(day) || inView(day); }, rule,
        std::thread::hardware_concurrency() > 1, starts[i], false, counts, ignored, [] {},
        [&](const Probe& probe) {
          if (probe.time >= collection.windowStart && probe.time < collection.windowEnd)
            counter.add(probe);
          for (std::size_t v = 0; v < builders.size(); ++v) {
            const IncidentView& view = collection.incidentViews[v];
            if (probe.time >= view.from && probe.time < view.to) builders[v].add(probe);
          }
        });
    counter.finish();
    for (std::size_t v = 0; v < builders.size(); ++v) {
      collection.incidentViews[v].timelines.push_back(builders[v].finish());
    }
  }
}

}  // namespace

// Whether the log files of `host` are named with `nameTarget`, on either platform.
bool namesTheSameTarget(const std::string& host, const std::string& nameTarget) {
  const std::string date = "1970_01_01";
  const std::string expected = "ping_" + nameTarget + "_" + date + ".csv";
  return !host.empty() &&
         (logFileName(host, date, false) == expected || logFileName(host, date, true) == expected);
}

// The route traces of one route file in the window; lines that are no trace
// are counted in `unread`.
std::vector<RouteTrace> tracesIn(const LogFile& file, const Collection& window, std::size_t& unread,
                                 std::string& problem) {
  constexpr std::uintmax_t maxRead = 16 << 20;
  std::vector<RouteTrace> traces;
  std::FILE* stream = openFile(file.path, "rb");
  if (stream == nullptr) {
    problem = utf8Text(file.path) + ": " + std::strerror(errno);
    return traces;
  }
  std::string text(static_cast<std::size_t>(std::min(file.size, maxRead)), '\0');
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  std::fclose(stream);
  for (RouteBlock& block : parseRouteFile(text, unread)) {
    const auto day = parseIsoDate(block.date);
    const auto time = parseCsvLine(block.time + ",0.00");
    if (!day || !time) {
      ++unread;
      continue;
    }
    const std::int64_t at = *day * 86400 + time->secondOfDay;
    if (at < window.windowStart || at >= window.windowEnd) continue;
    RouteTrace trace;
    trace.time = at;
    trace.hops = parseRouteHops(block.output);
    trace.state = traceState(block, trace.hops);
    trace.facts = pathFacts(trace.hops, block.address);
    if (block.output.size() > RouteTrace::maxOutput) block.output.resize(RouteTrace::maxOutput);
    trace.block = std::move(block);
    traces.push_back(std::move(trace));
  }
  return traces;
}

// The route traces of each series in the window, from the route files of its
// target in its folder (or in any, when the target is one series), a day at
// a time: the copies of one day's file merged block by block. A file holding
// lines that are no trace, or of a target without a log, is named like other
// files that are no log.
void readRouteTraces(const std::vector<Series>& series, const std::vector<LogFile>& routeFiles,
                     Collection& collection) {
  std::multimap<std::string, const LogFile*> byTarget;
  for (const LogFile& file : routeFiles) byTarget.emplace(file.name.target, &file);
  std::set<const LogFile*> used;
  for (std::size_t i = 0; i < series.size(); ++i) {
    std::map<std::int64_t, std::vector<const LogFile*>> byDay;  // the copies of each day's file
    const auto [first, last] = byTarget.equal_range(series[i].nameTarget);
    for (auto entry = first; entry != last; ++entry) {
      const LogFile& file = *entry->second;
      if (!series[i].folder.empty() &&
          utf8Text(file.path.parent_path().generic_u8string()) != series[i].folder) {
        continue;
      }
      used.insert(&file);
      byDay[file.name.day].push_back(&file);
    }
    RouteTraceKeeper keeper(TargetData::maxRouteTraces);
    for (const auto& [day, copies] : byDay) {
      if (day * 86400 >= collection.windowEnd || (day + 1) * 86400 <= collection.windowStart)
        continue;
      std::vector<RouteTrace> traces;
      for (const LogFile* file : copies) {
        std::size_t unread = 0;
        std::string problem;
        std::vector<RouteTrace> more = tracesIn(*file, collection, unread, problem);
        std::move(more.begin(), more.end(), std::back_inserter(traces));
        if (!problem.empty()) collection.problems.push_back(problem);
        if (unread > 0) {
          collection.notLogFiles.push_back(utf8Text(file->path) + " (" + std::to_string(unread) +
                                           " line(s) that are no route trace)");
        }
      }
      for (const RouteTrace& trace : traces) {
        std::vector<std::string>& offsets = collection.loggedUtcOffsets;
        if (std::find(offsets.begin(), offsets.end(), trace.block.utcOffset) == offsets.end())
          offsets.push_back(trace.block.utcOffset);
        // A host name's own spelling: "www.example.com", not "www_example_com".
        const std::string spelling(normaliseTarget(trace.block.target));
        TargetAnalysis& a = collection.targets[i].analysis;
        if (a.target != spelling && namesTheSameTarget(spelling, series[i].nameTarget)) {
          a.name.replace(0, a.target.size(), spelling);
          a.target = spelling;
        }
      }
      keeper.addDay(std::move(traces));
    }
    collection.targets[i].routeTracesLeftOut = keeper.leftOut();
    collection.targets[i].routeTraces = keeper.finish();
  }
  for (const LogFile& file : routeFiles) {
    if (!used.count(&file)) {
      collection.notLogFiles.push_back(utf8Text(file.path) +
                                       " (route traces of a target with no log here)");
    }
  }
  std::sort(collection.notLogFiles.begin(), collection.notLogFiles.end());
}

Collection collect(const CollectOptions& options, const Progress& progress) {
  Collection collection;
  std::vector<LogFile> routeFiles;
  std::vector<LogFile> files = findFiles(options.paths, collection, routeFiles);
  std::vector<Series> series = formSeries(files, collection);
  setAsideFarDated(options, series, collection);
  chooseWindow(options, series, collection);

  collection.targets.resize(series.size());
  std::vector<std::vector<std::string>> problems(series.size());
  std::vector<TimelineStarts> starts(series.size());
  std::atomic<std::size_t> nextSeries{0};
  std::atomic<std::size_t> filesDone{0};
  std::mutex progressLock;
  const auto fileDone = [&] {
    const std::size_t done = ++filesDone;
    if (!progress) return;
    const std::lock_guard<std::mutex> lock(progressLock);
    progress(done, files.size());
  };
  // Timelines only of the series the page can chart, ranked as it ranks them.
  std::set<std::pair<std::int64_t, std::size_t>> charted;  // lost probes negated, position
  std::mutex chartedLock;
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const unsigned threads =
      std::clamp<unsigned>(options.threads ? options.threads : processors, 1,
                           static_cast<unsigned>(std::max<std::size_t>(1, series.size())));
  const bool readAhead = threads < processors;
  const auto work = [&] {
    for (std::size_t i; (i = nextSeries++) < series.size();) {
      collection.targets[i] = readSeries(series[i], collection, options.zone, options.minOutage,
                                         readAhead, starts[i], problems[i], fileDone);
      const std::lock_guard<std::mutex> lock(chartedLock);
      charted.insert({-collection.targets[i].analysis.lost(), i});
      if (charted.size() > maxChartedSeries) {
        const auto last = std::prev(charted.end());
        std::vector<TimelineColumn>().swap(collection.targets[last->second].timeline);
        charted.erase(last);
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const auto& list : problems) {
    collection.problems.insert(collection.problems.end(), list.begin(), list.end());
  }
  std::vector<const TargetAnalysis*> analyses;
  for (const TargetData& data : collection.targets) analyses.push_back(&data.analysis);
  readRouteTraces(series, routeFiles, collection);
  collection.incidents = mergeIncidents(analyses);
  readIncidents(series, options.zone, starts, collection);
  for (TargetData& data : collection.targets) data.analysis.scatteredLossTimes = {};
  return collection;
}

}  // namespace ombrilo::report
