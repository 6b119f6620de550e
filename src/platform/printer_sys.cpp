// The printer channel's real system calls. Every descriptor is close-on-exec
// so that a printer command inherits nothing but its three standard streams.
// A departed reader is an EPIPE, not a death, because the terminal's signal
// table ignores SIGPIPE while the dialog (the only sender) runs.
#include <dirent.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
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

// The command's standard error goes to a pipe of one page, which a thread of
// its own drains as it fills into the last bytes kept: the command never
// waits on it for long however much it says, whatever the program does
// meanwhile (a dialog waiting for a key included), and no more than the
// bytes kept and the pipe's page is ever held. The thread takes no signal,
// so that every signal reaches the thread that handles or holds it.
class MessageReader {
 public:
  // Takes the pipe's read end; nullptr when no thread can be made.
  static std::unique_ptr<MessageReader> Start(int read_end) {
    std::unique_ptr<MessageReader> reader(new MessageReader(read_end));
    if (reader->stop_ < 0) return nullptr;
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
      reader->thread_ = std::thread([raw = reader.get()] { raw->Drain(); });
    } catch (const std::system_error&) {
      reader.reset();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return reader;
  }
  ~MessageReader() {
    Stop();
    close(read_end_);
    if (stop_ >= 0) close(stop_);
  }
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // What the pipe holds is read first: the command's last words are kept.
  PrinterSys::Messages Take() {
    Stop();
    return {kept_, cut_};
  }

 private:
  explicit MessageReader(int read_end)
      : read_end_(read_end), stop_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    kept_.reserve(2 * kMessagesKept);
  }

  void Stop() {
    if (!thread_.joinable()) return;
    stop_asked_.store(true);
    const std::uint64_t one = 1;
    while (write(stop_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }

  // Until the pipe's last writer has gone, or the stop is asked for and the
  // pipe is empty. Once it is asked for, what the pipe held then is read
  // but little more: a process of the command that outlives it and goes on
  // writing would never let the pipe empty.
  void Drain() {
    char chunk[4096];
    std::size_t after_stop = 0;
    for (;;) {
      const ssize_t got = read(read_end_, chunk, sizeof chunk);
      if (got > 0) {
        Keep(std::string_view(chunk, static_cast<std::size_t>(got)));
        if (stop_asked_.load()) after_stop += static_cast<std::size_t>(got);
        if (after_stop > 2 * kMessagesKept) return;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got == 0 || errno != EAGAIN || stop_asked_.load()) return;
      pollfd ready[2] = {{read_end_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(ready, 2, -1) < 0 && errno != EINTR) return;
    }
  }

  void Keep(std::string_view bytes) {
    kept_.append(bytes);
    if (kept_.size() <= kMessagesKept) return;
    kept_.erase(0, kept_.size() - kMessagesKept);
    cut_ = true;
  }

  int read_end_;  // non-blocking
  int stop_;      // an eventfd: written once to wake the thread for its end
  std::atomic<bool> stop_asked_{false};
  std::string kept_;
  bool cut_ = false;
  std::thread thread_;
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
    if (!messages_) return {};
    Messages messages = messages_->Take();
    messages_.reset();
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
  std::unique_ptr<MessageReader> messages_;
  sigset_t held_{};
  sigset_t before_{};
  bool holding_ = false;
};

// The shell on two pipes, in a process group of its own (so that it can be
// stopped whole, and the terminal's keys never reach it), with every signal
// at its default and none blocked whatever the program had set: ignored
// signals and the mask would otherwise survive exec.
int RealPrinterSys::Spawn(const std::string& command, Child& child) {
  Pipe input;
  if (int made = input.Make(); made < 0) {
    input.Close();
    return made;
  }
  Pipe errors;
  if (int made = errors.Make(); made < 0) {
    input.Close();
    errors.Close();
    return made;
  }
  // One page: what the thread has not yet taken is all the pipe holds.
  fcntl(errors.read, F_SETPIPE_SZ, static_cast<int>(kMessagesKept));
  fcntl(errors.read, F_SETFL, fcntl(errors.read, F_GETFL) | O_NONBLOCK);
  // The thread first: a limit that leaves no room for it would leave none
  // for the command either.
  std::unique_ptr<MessageReader> reader = MessageReader::Start(std::exchange(errors.read, -1));
  if (!reader) {
    input.Close();
    errors.Close();
    return -EAGAIN;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors.write, STDERR_FILENO);
  posix_spawnattr_t attributes;
  InitOwnGroupSpawn(attributes);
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
    return -failed;
  }
  fcntl(input.write, F_SETFL, fcntl(input.write, F_GETFL) | O_NONBLOCK);
  messages_ = std::move(reader);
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
