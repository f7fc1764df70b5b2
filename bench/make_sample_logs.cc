// Writes sample logs: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR]
#include <cstdio>
#include <cstdlib>

#include "sample_logs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR]\n");
    return 2;
  }
  ombrilo::bench::SampleSpec spec;
  if (argc > 2) spec.days = std::atoi(argv[2]);
  if (argc > 4) {
    spec.firstHour = std::atoi(argv[3]);
    spec.lastHour = std::atoi(argv[4]);
  }
  std::printf("%zu lines written\n", ombrilo::bench::writeSampleLogs(argv[1], spec));
  return 0;
}
