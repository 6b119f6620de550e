// The printer channel's real system calls. Every descriptor is close-on-exec
// so that a printer command inherits nothing but its three standard streams.
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/printer.h"

namespace velquora {
namespace {

int Failed() {
  return -errno;
}

// Moves a descriptor above the standard streams, so that the child's dup2
// calls can never overwrite one of its own sources.
int AboveStdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// The program ignores SIGPIPE so that a departed reader is an EPIPE, not a
// death; make sure of it even if the printer is used before that is set up.
void IgnoreSigpipe() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
}

// In the forked child: only async-signal-safe calls. Ignored signals and a
// blocked mask would survive exec, so the command gets the defaults back.
[[noreturn]] void RunChild(const char* shell, const char* command, int input, int null_fd,
                           int report) {
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (dup2(input, 0) >= 0 && dup2(null_fd, 1) >= 0 && dup2(null_fd, 2) >= 0)
    execl(shell, "sh", "-c", command, static_cast<char*>(nullptr));
  int err = errno;
  ssize_t ignored = write(report, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

class RealPrinterSys : public PrinterSys {
 public:
  explicit RealPrinterSys(std::string shell) : shell_(std::move(shell)) {}

  int Open(const std::string& path, bool create) override {
    IgnoreSigpipe();
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd;
    do
      fd = open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? Failed() : fd;
  }

  int Spawn(const std::string& command, Child& child) override;

  long Write(int fd, std::string_view bytes) override {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    return n < 0 ? Failed() : n;
  }

  int Poll(int fd, Millis timeout) override {
    pollfd p{fd, POLLOUT, 0};
    int n = poll(&p, 1, static_cast<int>(timeout.count()));
    if (n < 0) return Failed();
    return n == 0 ? 0 : p.revents;
  }

  int LpStatus(int fd) override {
    int status = 0;
    return ioctl(fd, LPGETSTATUS, &status) < 0 ? Failed() : status & 0xff;
  }

  // Opening a pipe's /proc entry gives a new end of the same pipe.
  int ReopenForReading(int fd) override {
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int probe = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return probe < 0 ? Failed() : probe;
  }

  long UnreadBytes(int fd) override {
    int count = 0;
    return ioctl(fd, FIONREAD, &count) < 0 ? Failed() : count;
  }

  int Close(int fd) override { return close(fd) < 0 ? Failed() : 0; }

  int WaitChild(pid_t pid, bool block, ChildExit& exit) override {
    int status = 0;
    pid_t got = waitpid(pid, &status, block ? 0 : WNOHANG);
    if (got < 0) return Failed();
    exit.done = got == pid;
    if (exit.done) exit.status = status;
    return 0;
  }

  int Kill(pid_t pid, int signal) override { return kill(pid, signal) < 0 ? Failed() : 0; }

  Millis Now() override {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Millis{t.tv_sec * 1000LL + t.tv_nsec / 1000000};
  }

  void Sleep(Millis duration) override {
    timespec t{duration.count() / 1000, (duration.count() % 1000) * 1000000};
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
  }

 private:
  std::string shell_;
};

// Starts the shell on a pipe. A second, close-on-exec pipe carries the exec
// failure's errno back: it closes empty when exec succeeded.
int RealPrinterSys::Spawn(const std::string& command, Child& child) {
  IgnoreSigpipe();
  int data[2], report[2];
  if (pipe2(data, O_CLOEXEC) < 0) return Failed();
  if (pipe2(report, O_CLOEXEC) < 0) {
    int err = Failed();
    close(data[0]);
    close(data[1]);
    return err;
  }
  int null_fd = AboveStdio(open("/dev/null", O_RDWR | O_CLOEXEC));
  data[0] = AboveStdio(data[0]);
  pid_t pid = null_fd < 0 || data[0] < 0 ? -1 : fork();
  if (pid == 0) RunChild(shell_.c_str(), command.c_str(), data[0], null_fd, report[1]);
  int err = pid < 0 ? (errno ? -errno : -EMFILE) : 0;
  for (int fd : {data[0], null_fd, report[1]})
    if (fd >= 0) close(fd);
  if (pid > 0) {
    int exec_errno = 0;
    ssize_t n;
    do
      n = read(report[0], &exec_errno, sizeof exec_errno);
    while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof exec_errno)) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      err = -exec_errno;
    }
  }
  close(report[0]);
  if (err < 0) {
    close(data[1]);
    return err;
  }
  fcntl(data[1], F_SETFL, fcntl(data[1], F_GETFL) | O_NONBLOCK);
  child = {pid, data[1]};
  return 0;
}

}  // namespace

std::unique_ptr<PrinterSys> MakeRealPrinterSys(std::string shell) {
  return std::make_unique<RealPrinterSys>(std::move(shell));
}

}  // namespace velquora
