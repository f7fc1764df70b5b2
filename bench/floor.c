/* The floor for the whole-process benchmark: the least a program can do per
   probe. Every 3 s on an absolute schedule it spawns "ping" (found on PATH),
   reads its output and waits for it; after 20 probes it waits for SIGINT and
   prints one line. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

int main(void) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt, NULL);
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  char* argv[] = {"ping", "-c", "1", "-W", "1.5", "--", "127.0.0.1", NULL};
  for (int probe = 0; probe < 20; ++probe) {
    next.tv_sec += 3;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL) != 0) {
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    pid_t child;
    posix_spawnp(&child, "ping", &actions, NULL, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buffer[4096];
    while (read(fds[0], buffer, sizeof buffer) > 0) {
    }
    close(fds[0]);
    waitpid(child, NULL, 0);
  }
  int taken;
  sigwait(&interrupt, &taken);
  static const char line[] = "report\n";
  write(1, line, sizeof line - 1);
  return 0;
}
