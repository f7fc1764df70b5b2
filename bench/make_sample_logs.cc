// Writes sample logs: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR [TARGET...]]
#include <cstdio>
#include <cstdlib>

#include "sample_logs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR [TARGET...]]\n");
    return 2;
  }
  ombrilo::bench::SampleShape shape;
  if (argc > 2) shape.days = std::atoi(argv[2]);
  // The hours count only as a pair: with FIRST_HOUR alone, argc is 4 and both defaults stay.
  // Targets follow at argv[5] and replace the default list rather than adding to it.
  if (argc > 4) {
    shape.firstHour = std::atoi(argv[3]);
    shape.lastHour = std::atoi(argv[4]);
  }
  if (argc > 5) shape.targets.assign(argv + 5, argv + argc);
  std::printf("%zu lines written\n", ombrilo::bench::writeSampleLogs(argv[1], shape));
  return 0;
}
