// Writes sample logs: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR]
#include <cstdio>
#include <cstdlib>

#include "sample_logs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_sample_logs DIRECTORY [DAYS] [FIRST_HOUR LAST_HOUR]\n");
    return 2;
  }
  ombrilo::bench::SampleShape shape;
  if (argc > 2) shape.days = std::atoi(argv[2]);
  if (argc > 4) {
    shape.firstHour = std::atoi(argv[3]);
    shape.lastHour = std::atoi(argv[4]);
  }
  std::printf("%zu lines written\n", ombrilo::bench::writeSampleLogs(argv[1], shape));
  return 0;
}
