// When route traces fall due, probe by probe.
#include "run/route_trace_schedule.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrilo {
namespace {

// 'o' answered, 'x' lost, 3 s apart; '|' midnight, '+' 10 minutes pass, '*'
// a trace still running for the next probe. The result: 'b' baseline, 'O'
// outage, '.' none, per probe.
std::string traces(std::string_view probes) {
  RouteTraceSchedule schedule;
  std::string due;
  std::int64_t day = 20000;
  std::int64_t seconds = 1000;
  bool running = false;
  for (const char c : probes) {
    if (c == '|') {
      ++day;
      continue;
    }
    if (c == '+') {
      seconds += 600;
      continue;
    }
    if (c == '*') {
      running = true;
      continue;
    }
    seconds += 3;
    const auto reason = schedule.afterProbe(c == 'o', day, running, seconds);
    running = false;
    due += !reason ? '.' : *reason == TraceReason::outage ? 'O' : 'b';
  }
  return due;
}

TEST(RouteTraceSchedule, BaselinesOutagesAndOneAtATime) {
  const std::pair<const char*, const char*> cases[] = {
      {"oooo", "b..."},          // the first answer of the day
      {"xxxxo", ".O..b"},        // the 2nd loss, once a run; a baseline after it
      {"oxoxxxxo", "b...O..b"},  // a single loss is no outage, and no baseline follows it
      {"oxoxoxo", "b......"},    // scattered single losses add no trace
      {"oo|oo", "b.b."},         // the first answer of each day
      {"ox|xo", "b.Ob"},         // a run of losses across midnight, then a new day
      {"o*xxo", "b.Ob"},         // a busy tracer at the first loss does not matter
      {"ox*xxxo", "b..O.b"},     // busy at the 2nd loss: taken at the next loss
      {"xx*oo", ".O.b"},         // busy at the first answer: taken at the next
      {"xx*oxo", ".O..."},       // a loss before it could be taken: none
      {"xxoxxo", ".Ob.O."},      // one baseline after outages per 10 minutes
      {"xxo+xxo", ".Ob.Ob"},    {"", ""},
  };
  for (const auto& [probes, expected] : cases) EXPECT_EQ(traces(probes), expected) << probes;
}

}  // namespace
}  // namespace ombrilo
