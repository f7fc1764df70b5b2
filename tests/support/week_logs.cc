// make_week_logs DIRECTORY: writes a realistic week of logs (Mon 2026-03-02 to
// Sun 2026-03-08) for three targets, from a fixed seed:
//   192.168.1.1    the home router, 1-3 ms
//   202.96.128.86  the ISP's DNS, 20-40 ms, congested 19:00-23:00 with 2-5 % loss
//   example.com    a remote host, 60-80 ms
// and these events:
//   Tue 10:15:00  30 s outage of the remote host only
//   Wed 14:20:00  2.5 min ISP blip (the DNS and the remote host)
//   Thu 20:41:00  5 min outage of all three (a local fault)
//   Sat 21:05:00  40 min outage of the two outside targets; the router answers
//   Fri 00:00-12:00  the monitor off
//   Mon 23:30 to Tue 06:30  the PC asleep
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Random {
  std::uint64_t state;
  double unit() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state % 1000000) / 1000000.0;
  }
};

constexpr int firstDay = 2;  // March 2026, a Monday
constexpr int days = 7;

// Seconds from the start of the week.
constexpr long at(int day, int hour, int minute) {
  return (day - firstDay) * 86400L + hour * 3600L + minute * 60L;
}

bool within(long t, long from, long seconds) { return t >= from && t < from + seconds; }

bool noData(long t) {
  return within(t, at(6, 0, 0), 12 * 3600) || within(t, at(2, 23, 30), 7 * 3600);
}

// Whether target `which` (0 router, 1 DNS, 2 remote) is down at `t`.
bool down(int which, long t) {
  if (within(t, at(5, 20, 41), 300)) return true;
  if (which == 0) return false;
  if (within(t, at(4, 14, 20), 150) || within(t, at(7, 21, 5), 2400)) return true;
  return which == 2 && within(t, at(3, 10, 15), 30);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_week_logs DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  const char* names[] = {"192_168_1_1", "202_96_128_86", "example_com"};
  for (int which = 0; which < 3; ++which) {
    Random random{0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(which)};
    for (int day = firstDay; day < firstDay + days; ++day) {
      std::string content;
      for (long second = 0; second < 86400; second += 3) {
        const long t = at(day, 0, 0) + second;
        if (noData(t)) continue;
        const double hour = static_cast<double>(second) / 3600;
        const bool evening = hour >= 19 && hour < 23;
        double latency = which == 0   ? 1 + random.unit() * 2.5
                         : which == 1 ? 20 + random.unit() * 20
                                      : 60 + random.unit() * 20;
        if (which == 1 && evening) latency += random.unit() * random.unit() * 250;
        const double lossChance = which == 1 && evening ? 0.02 + 0.03 * random.unit()
                                  : which == 0          ? 0.0001
                                                        : 0.002;
        const bool lost = down(which, t) || random.unit() < lossChance;
        char line[32];
        std::snprintf(line, sizeof line, "%02ld:%02ld:%02ld,%.2f\n", second / 3600,
                      second / 60 % 60, second % 60,
                      lost ? -1.0 : static_cast<double>(static_cast<long>(latency)));
        content += line;
      }
      if (content.empty()) continue;
      char name[96];
      std::snprintf(name, sizeof name, "ping_%s_2026_03_%02d.csv", names[which], day);
      std::ofstream(directory / name, std::ios::binary) << "Timestamp,Latency_ms\n" << content;
    }
  }
  return 0;
}
