// A stand-in for the system's ping, driven by environment variables:
//   FAKE_PING_REPLY   file whose bytes are printed (default: one iputils reply line)
//   FAKE_PING_DELAY_MS  milliseconds to sleep before printing
//   FAKE_PING_HANG    if set, wait for a signal instead of ending
//   FAKE_PING_GRANDCHILD  if set, leave a process behind that holds the output
//                     pipe open for 30 s
//   FAKE_PING_FLOOD_MB  megabytes of filler to print before the reply
//   FAKE_PING_RECORD  file to which one line per run is appended:
//     start_ns=<CLOCK_REALTIME> lc_all=<LC_ALL> fds=<open fds> sigblk=<hex> sigign=<hex>
//     args=<hex>,<hex>...
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string hex(const char* text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char* c = text; *c; ++c) {
    out += digits[static_cast<unsigned char>(*c) >> 4];
    out += digits[static_cast<unsigned char>(*c) & 0xF];
  }
  return out.empty() ? "-" : out;
}

std::string openFds() {
  std::string fds;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  const int own = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    if (!fds.empty()) fds.push_back(',');
    fds.append(entry->d_name);
  }
  closedir(dir);
  return fds;
}

std::string statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0)
      return line.substr(line.find_first_not_of(" \t", std::strlen(name)));
  }
  return "?";
}

void record(const char* path, int argc, char** argv) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const char* lcAll = std::getenv("LC_ALL");
  std::string line = "start_ns=" + std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec) +
                     " lc_all=" + (lcAll ? lcAll : "-") + " fds=" + openFds() +
                     " sigblk=" + statusField("SigBlk:") + " sigign=" + statusField("SigIgn:") +
                     " args=";
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(',');
    line.append(hex(argv[i]));
  }
  line += "\n";
  // The test may set a file size limit for the monitor, which we inherit.
  signal(SIGXFSZ, SIG_IGN);
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    (void)!write(fd, line.data(), line.size());
    close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("FAKE_PING_RECORD")) record(path, argc, argv);
  if (const char* delay = std::getenv("FAKE_PING_DELAY_MS"))
    usleep(static_cast<useconds_t>(std::atoi(delay)) * 1000);
  if (std::getenv("FAKE_PING_HANG")) pause();
  if (std::getenv("FAKE_PING_GRANDCHILD") && fork() == 0) {
    sleep(30);
    _exit(0);
  }
  if (const char* megabytes = std::getenv("FAKE_PING_FLOOD_MB")) {
    const std::string filler(1 << 20, 'x');
    for (int i = std::atoi(megabytes); i > 0; --i) {
      if (write(STDOUT_FILENO, filler.data(), filler.size()) < 0) return 1;
    }
  }

  std::string reply =
      "PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"
      "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=23.7 ms\n";
  if (const char* path = std::getenv("FAKE_PING_REPLY")) {
    std::ifstream file(path, std::ios::binary);
    reply.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  (void)!write(STDOUT_FILENO, reply.data(), reply.size());
  return 0;
}
