// The printer channel's real system calls. Every descriptor is close-on-exec
// so that a printer command inherits nothing but its three standard streams.
#include <dirent.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/child_group.h"
#include "platform/clock.h"
#include "platform/printer.h"
#include "platform/proc_stat.h"

namespace velquora {
namespace {

// How much of a command's standard error is kept for the end.
constexpr std::size_t kMessagesKept = 4096;

int Failed() {
  return -errno;
}

timespec ToTimespec(Millis duration) {
  if (duration.count() < 0) duration = Millis{0};
  return {static_cast<time_t>(duration.count() / 1000),
          static_cast<long>((duration.count() % 1000) * 1000000)};
}

// Moves a descriptor above the standard streams, so that the child's dup2
// actions can never overwrite one of their own sources.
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

bool Ignored(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

struct Pipe {
  int read = -1;
  int write = -1;
  int Make() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) < 0) return Failed();
    read = AboveStdio(fds[0]);
    write = AboveStdio(fds[1]);
    return read < 0 || write < 0 ? -EMFILE : 0;
  }
  void Close() {
    for (int* fd : {&read, &write}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
};

// Reads the command's standard error as it comes, keeping the last bytes,
// so that the command never blocks on a full pipe however much it says and
// whatever the program is doing meanwhile. Its thread takes no signals: they
// stay with the main thread, which the terminal's handlers and the end's
// signal wait expect.
class MessageCapture {
 public:
  explicit MessageCapture(int fd) : fd_(fd) {
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    if (stop_.Make() < 0) return;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to spare: what the pipe holds is still read at the end.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~MessageCapture() { Take(); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  // Stops the reading, after taking what is already in the pipe.
  PrinterSys::Messages Take() {
    if (thread_.joinable()) {
      char stop = 's';
      while (write(stop_.write, &stop, 1) < 0 && errno == EINTR) {
      }
      thread_.join();
    }
    if (fd_ >= 0) {
      Drain();  // the thread never ran, or its last read raced the stop
      close(fd_);
      fd_ = -1;
    }
    stop_.Close();
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  void Run() {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_.read, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      // At its end (every writer gone) there is nothing more to wait for.
      if (fds[0].revents != 0 && !Drain()) return;
    }
  }

  // Reads all that is there; false at the end of the pipe or on an error.
  bool Drain() {
    char buffer[4096];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        Keep(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }

  void Keep(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string& text = messages_.text;
    text.append(bytes);
    if (text.size() > kMessagesKept) {
      text.erase(0, text.size() - kMessagesKept);
      messages_.cut = true;
    }
  }

  int fd_;
  Pipe stop_;
  std::thread thread_;
  std::mutex mutex_;
  PrinterSys::Messages messages_;
};

// The process of a /proc entry's name; nullopt for the entries that are not
// processes.
std::optional<pid_t> ProcessOf(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
  return pid;
}

class RealPrinterSys : public PrinterSys {
 public:
  explicit RealPrinterSys(std::string shell) : shell_(std::move(shell)) {}
  ~RealPrinterSys() override { PublishChildGroup(-1); }
  RealPrinterSys(const RealPrinterSys&) = delete;
  RealPrinterSys& operator=(const RealPrinterSys&) = delete;

  int Open(const std::string& path, bool create) override {
    IgnoreSigpipe();
    int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT : 0);
    int fd;
    do
      fd = open(path.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? Failed() : fd;
  }

  bool IsCharacterDevice(int fd) override {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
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

  int WaitChild(pid_t pid, ChildExit& exit) override {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got < 0) return Failed();
    exit.done = got == pid;
    if (!exit.done) return 0;
    exit.status = status;
    reaped_ = pid;
    GroupAlive(pid);  // forgets the group when nothing of it is left
    return 0;
  }

  int KillGroup(pid_t group, int signal) override {
    return kill(-group, signal) < 0 ? Failed() : 0;
  }

  // Once the command is reaped and nothing of its group runs, the group's
  // number may be given to another process: a fatal signal must forget it.
  bool GroupAlive(pid_t group) override {
    const bool alive = AnyOfGroupRuns(group);
    if (!alive && group == reaped_) PublishChildGroup(-1);
    return alive;
  }

  void HoldStopSignals(bool hold) override;
  int AwaitChildOrStop(Millis timeout) override;

  Messages TakeMessages() override {
    if (!capture_) return {};
    Messages messages = capture_->Take();
    capture_.reset();
    return messages;
  }

  Millis Now() override { return SteadyNow(); }

  void Sleep(Millis duration) override {
    timespec t = ToTimespec(duration);
    while (nanosleep(&t, &t) < 0 && errno == EINTR) {
    }
  }

 private:
  // kill(-group, 0) counts zombies too, and orphans become zombies that a
  // container's init may never reap: look at the processes themselves.
  static bool AnyOfGroupRuns(pid_t group) {
    if (kill(-group, 0) < 0 && errno == ESRCH) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return true;
    bool alive = false;
    while (dirent* entry = readdir(proc)) {
      const std::optional<pid_t> pid = ProcessOf(entry->d_name);
      if (!pid) continue;
      const std::optional<ProcStat> stat = ReadProcStat(*pid);
      if (stat && stat->running() && stat->group == group) {
        alive = true;
        break;
      }
    }
    closedir(proc);
    return alive;
  }

  std::string shell_;
  pid_t reaped_ = -1;
  std::unique_ptr<MessageCapture> capture_;
  sigset_t held_{};
  sigset_t before_{};
  bool holding_ = false;
};

// The shell on two pipes, in a process group of its own (so that it can be
// stopped whole, and the terminal's keys never reach it), with every signal
// at its default and none blocked whatever the program had set: ignored
// signals and the mask would otherwise survive exec.
int RealPrinterSys::Spawn(const std::string& command, Child& child) {
  IgnoreSigpipe();
  Pipe input, errors;
  int made = input.Make();
  if (made == 0) made = errors.Make();
  if (made < 0) {
    input.Close();
    errors.Close();
    return made;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  std::string name = "sh", flag = "-c", script = command;
  char* argv[] = {name.data(), flag.data(), script.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns the exec failure itself: no errno to go stale.
  int failed = posix_spawn(&pid, shell_.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(input.read);
  close(errors.write);
  if (failed != 0) {
    close(input.write);
    close(errors.read);
    return -failed;
  }
  fcntl(input.write, F_SETFL, fcntl(input.write, F_GETFL) | O_NONBLOCK);
  capture_ = std::make_unique<MessageCapture>(errors.read);
  child = {pid, input.write};
  // The group is the command's own from its start (posix_spawn sets it in
  // the child before exec), so it is whole to stop from here on.
  PublishChildGroup(pid);
  return 0;
}

// SIGCHLD is held too, so that a child's end is never missed between the
// check and the wait. A signal the program was started with ignored stays
// ignored: whoever started it did not want it to act.
void RealPrinterSys::HoldStopSignals(bool hold) {
  if (hold == holding_) return;
  holding_ = hold;
  if (hold) {
    sigemptyset(&held_);
    sigaddset(&held_, SIGCHLD);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      if (!Ignored(sig)) sigaddset(&held_, sig);
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
    return;
  }
  // A stop signal that came while the command was being stopped has been
  // served by that: it must not act once released.
  timespec now{};
  while (sigtimedwait(&held_, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

int RealPrinterSys::AwaitChildOrStop(Millis timeout) {
  timespec wait = ToTimespec(timeout);
  int sig = sigtimedwait(&held_, nullptr, &wait);
  return sig == SIGINT || sig == SIGTERM || sig == SIGHUP ? sig : 0;
}

}  // namespace

std::unique_ptr<PrinterSys> MakeRealPrinterSys(std::string shell) {
  return std::make_unique<RealPrinterSys>(std::move(shell));
}

}  // namespace velquora
