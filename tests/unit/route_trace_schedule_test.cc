// When route traces fall due, probe by probe.
#include "run/route_trace_schedule.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrilo {
namespace {

// 'o' answered, 'x' lost, '|' midnight, '*' a trace still running for the
// next probe; the result: 'b' baseline, 'O' outage, '.' none, per probe.
std::string traces(std::string_view probes) {
  RouteTraceSchedule schedule;
  std::string due;
  std::int64_t day = 20000;
  bool running = false;
  for (const char c : probes) {
    if (c == '|') {
      ++day;
      continue;
    }
    if (c == '*') {
      running = true;
      continue;
    }
    const auto reason = schedule.afterProbe(c == 'o', day, running);
    running = false;
    due += !reason ? '.' : *reason == TraceReason::outage ? 'O' : 'b';
  }
  return due;
}

TEST(RouteTraceSchedule, BaselinesOutagesAndOneAtATime) {
  const std::pair<const char*, const char*> cases[] = {
      {"oooo", "b..."},          // the first answer of the run
      {"xxxxo", ".O..b"},        // the 2nd loss, once a run; a baseline after it
      {"oxoxxxxo", "b.b.O..b"},  // a single loss is no outage
      {"oo|oo", "b.b."},         // the first answer of each day
      {"ox|xo", "b.Ob"},         // a run of losses across midnight, then a new day
      {"o*xxo", "b.Ob"},         // a busy tracer at the first loss does not matter
      {"ox*xxo", "b...b"},       // busy at the 2nd loss: not taken, nor later in the run
      {"xx*o", ".O."},           // busy at the first answer: not taken
      {"", ""},
  };
  for (const auto& [probes, expected] : cases) EXPECT_EQ(traces(probes), expected) << probes;
}

}  // namespace
}  // namespace ombrilo
