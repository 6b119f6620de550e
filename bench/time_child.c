/* velquora_time_child FD PROGRAM [ARG]...: runs PROGRAM, with the standard
 * input, output and error given to it, as the child of this small process,
 * and writes on descriptor FD "WALL CPU PEAK STATUS\n": its wall and CPU
 * seconds (user and system, every thread), its peak resident set in KiB and
 * its exit status (128 + the signal that ended it).
 *
 * A process's peak resident set counts the memory it shared with its
 * parent until it executed its program, so a child started straight from a
 * benchmark that holds a large group would be charged the benchmark's own
 * memory; started from here, it is charged this program's little. */
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval t) {
  return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: velquora_time_child FD PROGRAM [ARG]...\n", stderr);
    return 2;
  }
  const int fd = atoi(argv[1]);
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    close(fd);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  dprintf(fd, "%.6f %.6f %ld %d\n", wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
          usage.ru_maxrss, code);
  return 0;
}
