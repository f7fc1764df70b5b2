// Whole-process figures for ombrilo against an instant fake ping, beside the
// floor (bench/floor.c) and the shell loop most users would write instead.
// All three run 20 probes side by side; several runs, medians printed.
//
//   build/bench/bench/process_bench [runs]
//   build/bench/bench/process_bench paused [minutes]   (console held with XOFF)
//   build/bench/bench/process_bench tracer             (a tracer that never stops printing)
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "integration/monitor_session.h"

using namespace ombrilo::testing;
using namespace std::chrono_literals;

namespace {

// Has to match the loop in bench/floor.c, which stops probing after 20 and then waits for SIGINT.
constexpr int probes = 20;

struct Reading {
  double cpuNs = 0;
  double voluntary = 0;
  double involuntary = 0;
  double peakRssKiB = 0;
  double rssAnonKiB = 0;
  double writerPeakRssKiB = 0;
};

// Adds to the reading instead of setting it, so that two calls sum the monitor and its disk
// writer. The files directly under /proc/PID would give the main thread's figures alone, hence the
// walk over the tasks. If the process is gone, the loop has nothing to visit.
void addTasks(const std::string& process, Reading& reading) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(process + "/task", error)) {
    double cpuNs = 0;
    std::ifstream(task.path() / "schedstat") >> cpuNs;
    reading.cpuNs += cpuNs;
    std::ifstream status(task.path() / "status");
    for (std::string key; status >> key;) {
      double value = 0;
      // Words are compared whole, so the nonvoluntary line can't match the voluntary key. The
      // value is read only once its key has matched; otherwise the && stops first and no word is
      // lost.
      if (key == "voluntary_ctxt_switches:" && status >> value) reading.voluntary += value;
      if (key == "nonvoluntary_ctxt_switches:" && status >> value) reading.involuntary += value;
    }
  }
}

// CPU time and switches of every thread of the process and of its disk
// writer; memory of the process, and of the writer apart.
Reading read(pid_t pid) {
  Reading reading;
  const std::string process = "/proc/" + std::to_string(pid);
  addTasks(process, reading);
  const pid_t writerPid = diskWriterOf(pid);
  // A negative pid means that no disk writer was found: the empty path then skips its tasks, and
  // /dev/null below yields no words, so its peak stays 0.
  const std::string writer = writerPid < 0 ? "" : "/proc/" + std::to_string(writerPid);
  if (!writer.empty()) addTasks(writer, reading);
  std::ifstream status(process + "/status");
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") status >> reading.peakRssKiB;
    if (key == "RssAnon:") status >> reading.rssAnonKiB;
  }
  std::ifstream writerStatus(writer.empty() ? "/dev/null" : writer + "/status");
  for (std::string key; writerStatus >> key;) {
    if (key == "VmHWM:") writerStatus >> reading.writerPeakRssKiB;
  }
  return reading;
}

struct Figures {
  double cpuUsPerProbe, voluntaryPerProbe, involuntaryPerProbe, peakRssKiB, rssAnonKiB,
      writerPeakRssKiB;
  double medianDeviationMs, worstDeviationMs, driftMs, stopLatencyMs;
};

// One program under measurement, carried from start to report by runOnce. The scratch directory
// sits behind a pointer, so its address holds when the vector grows and moves its subjects.
// Members are destroyed in reverse order, so the session goes before the scratch it was started
// with.
struct Subject {
  std::string name;
  SessionOptions options;
  std::string reportMarker;
  std::unique_ptr<Scratch> scratch = std::make_unique<Scratch>();
  std::unique_ptr<MonitorSession> session;
  Reading afterFirst;
  Reading afterLast;
  Figures figures{};
};

void waitForRecords(const Scratch& scratch, std::size_t count) {
  scratch.waitForRecords(count, 120s);
  std::this_thread::sleep_for(1000ms);  // the probe's line is written, the loop waits again
}

Figures finish(Subject& subject) {
  // The first reading comes after probe 1 and the last after probe 20, so 19 probes lie between
  // them. A rise of 1,900,000 ns is then 100 us per probe.
  const double perProbe = probes - 1;
  Figures f{};
  f.cpuUsPerProbe = (subject.afterLast.cpuNs - subject.afterFirst.cpuNs) / perProbe / 1000;
  f.voluntaryPerProbe = (subject.afterLast.voluntary - subject.afterFirst.voluntary) / perProbe;
  f.involuntaryPerProbe =
      (subject.afterLast.involuntary - subject.afterFirst.involuntary) / perProbe;
  f.peakRssKiB = subject.afterLast.peakRssKiB;
  f.rssAnonKiB = subject.afterLast.rssAnonKiB;
  f.writerPeakRssKiB = subject.afterLast.writerPeakRssKiB;

  // Start times against the 3 s grid through the first probe.
  std::vector<double> starts;
  for (const std::string& record : subject.scratch->records()) {
    starts.push_back(std::stod(recordField(record, "start_ns")) / 1e6);
  }
  std::vector<double> deviations;
  // Start k is due 3000 * k ms after the first one. Starts at 100, 3101.5 and 6099 ms deviate by
  // 1.5 and 1 ms; the sign is dropped here but kept in the drift below. Records past the twentieth
  // are left out.
  for (std::size_t k = 1; k < starts.size() && k < probes; ++k) {
    deviations.push_back(std::abs(starts[k] - (starts[0] + 3000.0 * static_cast<double>(k))));
  }
  // The last start against its place 57,000 ms after the first: positive when the program runs
  // late, and 0 when fewer than 20 starts were recorded.
  f.driftMs =
      starts.size() >= probes ? starts[probes - 1] - (starts[0] + 3000.0 * (probes - 1)) : 0;
  std::sort(deviations.begin(), deviations.end());
  // Twenty starts give 19 deviations, so index 9 is the exact middle.
  f.medianDeviationMs = deviations.empty() ? 0 : deviations[deviations.size() / 2];
  f.worstDeviationMs = deviations.empty() ? 0 : deviations.back();

  // Taken just before the signal. The wait for the marker has to come before lastOutputAt is read,
  // or the time could belong to an ordinary probe line.
  const auto interrupted = std::chrono::steady_clock::now();
  subject.session->signal(SIGINT);
  subject.session->waitFor(subject.reportMarker, 1, 10s);
  f.stopLatencyMs =
      std::chrono::duration<double, std::milli>(subject.session->lastOutputAt() - interrupted)
          .count();
  subject.session->waitForExit(10s);
  return f;
}

std::vector<Figures> runOnce() {
  std::vector<Subject> subjects;
  // The order is fixed: main picks its columns by position, 0 for ombrilo, 1 for the floor and 2
  // for the shell loop.
  subjects.push_back({"ombrilo", {.arguments = {"127.0.0.1"}}, "STATISTICS"});
  subjects.push_back({"floor (C)", {.program = FLOOR_BINARY}, "report"});
  subjects.push_back({"shell loop", {}, "report"});
  subjects[2].options.program = "/bin/sh";
  // The 3 s sleep starts only when the ping and the append are done, so each period is longer than
  // 3 s and the loop drifts, unlike the floor with its absolute schedule.
  subjects[2].options.arguments = {"-c",
                                   "trap 'echo report; exit 0' INT; while :; do ping -c 1 -W 1.5 "
                                   "-- 127.0.0.1 | grep -o 'time=[0-9.]*'; "
                                   "echo \"$(date +%T),x\" >> log.csv; sleep 3; done"};
  // A second apart, so that their probes never compete for the processors.
  for (Subject& subject : subjects) {
    subject.options.searchPath = subject.scratch->bin().string() + ":/usr/bin:/bin";
    subject.session = std::make_unique<MonitorSession>(*subject.scratch, subject.options);
    std::this_thread::sleep_for(1s);
  }
  // Each step is done for all subjects before the next begins. Reading after the first record
  // keeps start-up costs out of the figures, and both readings must be taken before finish, which
  // stops the process and with it its /proc entries.
  for (Subject& subject : subjects) waitForRecords(*subject.scratch, 1);
  for (Subject& subject : subjects) subject.afterFirst = read(subject.session->pid());
  for (Subject& subject : subjects) waitForRecords(*subject.scratch, probes);
  for (Subject& subject : subjects) subject.afterLast = read(subject.session->pid());
  std::vector<Figures> figures;
  for (Subject& subject : subjects) figures.push_back(finish(subject));
  return figures;
}

// A ping that prints 100 MB before its reply: the monitor reads it a piece
// at a time, so its peak memory should barely move.
void floodFigure() {
  Scratch scratch;
  MonitorSession session(scratch,
                         {.arguments = {"127.0.0.1"}, .environment = {"FAKE_PING_FLOOD_MB=100"}});
  session.waitForStopSubscription();
  std::this_thread::sleep_for(500ms);
  // Taken before the flood, because the peak can only rise: the difference to the second reading
  // is what the flood added.
  const Reading idle = read(session.pid());
  const bool answered = session.waitFor("PASS: 23ms\n", 1, 60s);
  const Reading after = read(session.pid());
  session.signal(SIGINT);
  session.waitForReport();
  std::printf("\nA ping that prints 100 MB, then its reply: %s\n",
              answered ? "PASS (the reply after the flood is found)" : "no PASS line");
  std::printf("%-32s %12.0f\n%-32s %12.0f\n%-32s %12.0f   goal < 1024\n", "peak RSS idle (KiB)",
              idle.peakRssKiB, "peak RSS after the probe (KiB)", after.peakRssKiB, "growth (KiB)",
              after.peakRssKiB - idle.peakRssKiB);
}

// A console held with XOFF for `minutes` of probes: the result lines wait in
// a bounded queue, so peak memory should barely move.
void pausedConsoleFigure(int minutes) {
  Scratch scratch;
  MonitorSession session(scratch, {.arguments = {"127.0.0.1"}, .onTerminal = true});
  session.waitFor("PASS: 23ms", 1, 10s);
  const Reading idle = read(session.pid());
  session.typeAtTerminal("\x13");
  const std::size_t probesHeld = static_cast<std::size_t>(minutes) * 20;
  scratch.waitForRecords(scratch.records().size() + probesHeld, std::chrono::minutes(minutes + 1));
  std::this_thread::sleep_for(1s);
  const Reading held = read(session.pid());
  const int shownBefore = occurrences(session.output(), "PASS: 23ms");
  session.typeAtTerminal("\x11");
  // Counting on from the lines already shown, 100 more within 10 s can't come from new probes,
  // which add about three in that time, so they must have been held.
  const bool shownAgain = session.waitFor("PASS: 23ms", shownBefore + 100, 10s);
  session.signal(SIGINT);
  session.waitForReport();
  std::printf("Console held with XOFF for %zu probes (%d min): %s\n", probesHeld, minutes,
              shownAgain ? "the held lines came once it read again" : "the held lines never came");
  std::printf("%-32s %12.0f\n%-32s %12.0f\n%-32s %12.0f   goal < 1024\n",
              "peak RSS after the first probe", idle.peakRssKiB, "peak RSS while held (KiB)",
              held.peakRssKiB, "growth (KiB)", held.peakRssKiB - idle.peakRssKiB);
}

// A route tracer that never stops printing: the monitor ends it at the
// output bound, so its CPU over half a minute stays near that of probing alone.
void endlessTracerFigure() {
  const auto cpuOver = [](bool endless) {
    Scratch scratch;
    if (endless) {
      const std::filesystem::path tracer = scratch.bin() / "traceroute";
      // $8 is the eighth argument the tracer is called with, so what the line shows depends on the
      // order in which the monitor passes its arguments. The stream closes at the end of the
      // statement, so the script is complete before it is made executable.
      std::ofstream(tracer) << "#!/bin/sh\nwhile :; do echo \" 1  $8  0.05 ms\"; done\n";
      std::filesystem::permissions(tracer, std::filesystem::perms::owner_all);
    }
    MonitorSession session(scratch, {.arguments = {"127.0.0.1"}});
    session.waitForStopSubscription();
    const Reading first = read(session.pid());  // before the first probe and its trace
    scratch.waitForRecords(11, 60s);
    const Reading last = read(session.pid());
    session.signal(SIGINT);
    session.waitForReport();
    return (last.cpuNs - first.cpuNs) / 1e6;
  };
  const double quiet = cpuOver(false);
  const double endless = cpuOver(true);
  std::printf("\nOwn CPU over the first 11 probes and a baseline trace (ms), all threads:\n");
  std::printf("%-44s %10.1f\n%-44s %10.1f   goal: about the same\n", "without a tracer", quiet,
              "with a tracer that never stops printing", endless);
}

// Needs at least one value; main ensures it by making at least one run. With an even count it
// gives the upper of the two middle values: 3 for 1, 2, 3, 4.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any session so that the programs started later inherit the new namespace. Without
  // the privilege the call fails, and the benchmark carries on in the present one.
  unshare(CLONE_NEWNET);  // the fake ping needs no network; as root, take none
  if (argc > 1 && std::string(argv[1]) == "tracer") {
    endlessTracerFigure();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "paused") {
    pausedConsoleFigure(argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
    return 0;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<std::vector<Figures>> all;
  for (int run = 0; run < runs; ++run) {
    std::fprintf(stderr, "run %d of %d (about 65 s)...\n", run + 1, runs);
    all.push_back(runOnce());
  }
  // The median is taken for each figure on its own, so the numbers in one printed column can come
  // from different runs.
  const auto column = [&](std::size_t subject, double Figures::*field) {
    std::vector<double> values;
    for (const auto& run : all) values.push_back(run[subject].*field);
    return median(values);
  };
  struct Row {
    const char* name;
    double Figures::*field;
    const char* goal;
  };
  const Row rows[] = {
      {"own CPU per probe (us)", &Figures::cpuUsPerProbe, "<= 1.5 x floor"},
      {"voluntary switches per probe", &Figures::voluntaryPerProbe, "<= floor + 1.5"},
      {"involuntary switches per probe", &Figures::involuntaryPerProbe, ""},
      {"peak RSS (KiB)", &Figures::peakRssKiB, ""},
      {"RssAnon (KiB)", &Figures::rssAnonKiB, "<= 512"},
      {"disk writer's peak RSS (KiB)", &Figures::writerPeakRssKiB, "mostly shared"},
      {"tick deviation, median (ms)", &Figures::medianDeviationMs, "< 2"},
      {"tick deviation, worst (ms)", &Figures::worstDeviationMs, "< 20"},
      {"drift over 19 periods (ms)", &Figures::driftMs, "none"},
      {"stop latency (ms)", &Figures::stopLatencyMs, "< 10"},
  };
  std::printf("Medians of %d runs, %d probes each, steady state (after the first probe)\n\n", runs,
              probes);
  std::printf("%-32s %12s %12s %12s %9s   %s\n", "figure", "ombrilo", "floor (C)", "shell loop",
              "ombrilo/floor", "goal");
  for (const Row& row : rows) {
    const double ours = column(0, row.field);
    const double floor = column(1, row.field);
    std::printf("%-32s %12.2f %12.2f %12.2f %9.2f       %s\n", row.name, ours, floor,
                column(2, row.field), floor != 0 ? ours / floor : 0.0, row.goal);
  }
  floodFigure();
  return 0;
}
