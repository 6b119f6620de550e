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
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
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

// The command's standard error goes to an anonymous file, read once at the
// end for its last bytes: the command never blocks on it however much it
// says, and nothing runs beside the program meanwhile. The file shares its
// offset with the command, so its size is how much was said.
class MessageFile {
 public:
  explicit MessageFile(int fd) : fd_(fd) {}
  ~MessageFile() { close(fd_); }
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;

  // Frees what can no longer be kept, so that a command that says much
  // holds memory for the last bytes only; the size stays as it was.
  void Trim() {
    const off_t size = Size();
    const off_t page = 4096;
    const off_t forgotten = (size - static_cast<off_t>(kMessagesKept)) / page * page;
    if (forgotten > trimmed_ &&
        fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, forgotten) == 0)
      trimmed_ = forgotten;
  }

  PrinterSys::Messages Take() const {
    const off_t size = Size();
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(kMessagesKept));
    PrinterSys::Messages messages;
    messages.text.resize(static_cast<std::size_t>(size - from));
    ssize_t got;
    do
      got = pread(fd_, messages.text.data(), messages.text.size(), from);
    while (got < 0 && errno == EINTR);
    messages.text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    messages.cut = from > 0;
    return messages;
  }

 private:
  off_t Size() const {
    struct stat st {};
    return fstat(fd_, &st) == 0 ? st.st_size : 0;
  }

  int fd_;
  off_t trimmed_ = 0;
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
    if (messages_) messages_->Trim();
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
  std::unique_ptr<MessageFile> messages_;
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
  const int errors = AboveStdio(memfd_create("velquora-printer-stderr", MFD_CLOEXEC));
  if (errors < 0) {
    input.Close();
    return Failed();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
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
  if (failed != 0) {
    close(input.write);
    close(errors);
    return -failed;
  }
  fcntl(input.write, F_SETFL, fcntl(input.write, F_GETFL) | O_NONBLOCK);
  messages_ = std::make_unique<MessageFile>(errors);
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
  if (messages_) messages_->Trim();
  timespec wait = ToTimespec(timeout);
  int sig = sigtimedwait(&held_, nullptr, &wait);
  return sig == SIGINT || sig == SIGTERM || sig == SIGHUP ? sig : 0;
}

}  // namespace

std::unique_ptr<PrinterSys> MakeRealPrinterSys(std::string shell) {
  return std::make_unique<RealPrinterSys>(std::move(shell));
}

}  // namespace velquora
