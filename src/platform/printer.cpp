#include "platform/printer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velquora {
namespace {

constexpr int kLpPaperOut = 0x20;  // LP_POUTPA
constexpr int kLpSelected = 0x10;  // LP_PSELECD: clear when offline

// Devices without a poll method always report writable; a short sleep keeps
// a not-ready parallel port from spinning the CPU while the deadline runs.
constexpr Millis kPollSlice{50};
constexpr Millis kRetryPause{10};

bool IsPermissionError(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

std::string ExitText(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    std::string text = "was killed by signal " + std::to_string(sig);
    return name ? text + " (SIG" + name + ")" : text;
  }
  return "ended with wait status " + std::to_string(status);
}

}  // namespace

PrinterTarget ParsePrinterSetting(const char* setting) {
  std::string_view value = setting ? setting : "";
  if (value.empty()) return {PrinterTarget::Kind::kPath, "/dev/lp0", false};
  if (value.front() == '|')
    return {PrinterTarget::Kind::kCommand, std::string(value.substr(1)), false};
  return {PrinterTarget::Kind::kPath, std::string(value), true};
}

PrinterStatus MapLpStatus(int lp_status) {
  if (lp_status & kLpPaperOut) return PrinterStatus::kOutOfPaper;
  if (!(lp_status & kLpSelected)) return PrinterStatus::kTimeout;
  return PrinterStatus::kFault;
}

PrinterStatus MapOpenError(int err, std::optional<int> lp_status) {
  if (IsPermissionError(err)) return PrinterStatus::kPermissionDenied;
  if (err == ENOSPC) return PrinterStatus::kOutOfPaper;
  if (err == EIO) return MapWriteError(err, lp_status);
  // ENOENT, ENODEV, ENXIO, EBUSY (a spooler holds the port), EISDIR, ...
  return PrinterStatus::kUnavailable;
}

PrinterStatus MapWriteError(int err, std::optional<int> lp_status) {
  if (err == ENOSPC) return PrinterStatus::kOutOfPaper;
  if (err == EIO) return lp_status ? MapLpStatus(*lp_status) : PrinterStatus::kFault;
  if (IsPermissionError(err)) return PrinterStatus::kPermissionDenied;
  // The device or the command went away without a printer condition.
  if (err == EPIPE || err == ENXIO || err == ENODEV) return PrinterStatus::kUnavailable;
  return PrinterStatus::kIoError;
}

ChannelPrinter::ChannelPrinter(PrinterTarget target, std::unique_ptr<PrinterSys> sys,
                               PrinterTimeouts timeouts)
    : target_(std::move(target)), sys_(std::move(sys)), timeouts_(timeouts) {}

ChannelPrinter::~ChannelPrinter() {
  try {
    Close();
  } catch (...) {  // a destructor never throws; the note has nowhere to go
  }
}

PrinterStatus ChannelPrinter::Send(std::string_view bytes) {
  // A failed channel stays failed: the same answer, no new system calls.
  if (failure_ != PrinterStatus::kOk) return failure_;
  if (bytes.empty()) return PrinterStatus::kOk;
  if (fd_ < 0) {
    PrinterStatus opened = OpenChannel();
    if (opened != PrinterStatus::kOk) return Fail(opened);
  }
  PrinterStatus written = WriteAll(bytes);
  return written == PrinterStatus::kOk ? written : Fail(written);
}

PrinterStatus ChannelPrinter::OpenChannel() {
  if (target_.kind == PrinterTarget::Kind::kPath) return OpenPath();
  PrinterSys::Child child;
  // A command that cannot be started is simply not there to print on.
  if (sys_->Spawn(target_.text, child) < 0) return PrinterStatus::kUnavailable;
  pid_ = child.pid;
  fd_ = child.fd;
  return PrinterStatus::kOk;
}

PrinterStatus ChannelPrinter::OpenPath() {
  int fd = sys_->Open(target_.text, target_.may_create);
  if (fd >= 0) {
    fd_ = fd;
    return PrinterStatus::kOk;
  }
  std::optional<int> lp_status;
  if (fd == -EIO) {
    // Ask the port why, through a second handle that does not insist on a
    // ready printer; without one, EIO stays a plain fault.
    int probe = sys_->Open(target_.text, false);
    if (probe >= 0) {
      int status = sys_->LpStatus(probe);
      if (status >= 0) lp_status = status;
      sys_->Close(probe);
    }
  }
  return MapOpenError(-fd, lp_status);
}

PrinterStatus ChannelPrinter::WriteAll(std::string_view bytes) {
  Millis deadline = sys_->Now() + timeouts_.stall;
  bool spun = false;
  while (!bytes.empty()) {
    // A pipe whose reader has gone away shows POLLERR alone, even while it
    // has room; noticing it here keeps us from writing into nothing. A
    // hung-up device shows POLLHUP with it: its write tells what happened.
    int revents = sys_->Poll(fd_, Millis{0});
    if (revents > 0 && (revents & POLLERR) && !(revents & POLLHUP)) {
      return MapWriteError(EPIPE, std::nullopt);
    }
    long n = sys_->Write(fd_, bytes);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      deadline = sys_->Now() + timeouts_.stall;
      spun = false;
      continue;
    }
    if (n == -EINTR) continue;
    if (n != 0 && n != -EAGAIN && n != -EWOULDBLOCK) {
      int err = static_cast<int>(-n);
      return MapWriteError(err, err == EIO ? StatusOfPrinter() : std::nullopt);
    }
    PrinterStatus waited = WaitWritable(deadline, spun);
    if (waited != PrinterStatus::kOk) return waited;
  }
  return PrinterStatus::kOk;
}

// Waits a slice for the channel to take more bytes; kTimeout once the stall
// deadline has passed.
PrinterStatus ChannelPrinter::WaitWritable(Millis deadline, bool& spun) {
  Millis now = sys_->Now();
  if (now >= deadline) return PrinterStatus::kTimeout;
  Millis slice = std::min(kPollSlice, deadline - now);
  int revents = sys_->Poll(fd_, slice);
  if (revents < 0 && revents != -EINTR) return MapWriteError(-revents, std::nullopt);
  if (revents > 0 && !(revents & POLLERR)) {
    // Writable, yet the last write made no progress twice running: a device
    // that cannot wait for itself.
    if (spun) sys_->Sleep(std::min(kRetryPause, slice));
    spun = true;
  }
  return PrinterStatus::kOk;
}

std::optional<int> ChannelPrinter::StatusOfPrinter() {
  int status = sys_->LpStatus(fd_);
  if (status < 0) return std::nullopt;  // not a parallel printer
  return status;
}

PrinterStatus ChannelPrinter::Fail(PrinterStatus status) {
  failure_ = status;
  CloseFd();
  return status;
}

void ChannelPrinter::CloseFd() {
  if (fd_ < 0) return;
  if (pid_ > 0 && probe_ < 0) {
    int probe = sys_->ReopenForReading(fd_);
    if (probe >= 0) probe_ = probe;
  }
  int closed = sys_->Close(fd_);
  fd_ = -1;
  if (closed < 0 && closed != -EINTR && close_error_.empty())
    close_error_ = std::string("velquora: closing the printer failed: ") + std::strerror(-closed);
}

// Bytes still in the pipe once the command has ended were never printed.
long ChannelPrinter::TakeUnread() {
  if (probe_ < 0) return 0;
  long unread = sys_->UnreadBytes(probe_);
  sys_->Close(probe_);
  probe_ = -1;
  return std::max(unread, 0L);
}

std::string ChannelPrinter::Close() {
  CloseFd();
  std::string note = pid_ > 0 ? FinishCommand() : std::string();
  if (note.empty()) note = std::exchange(close_error_, std::string());
  close_error_.clear();
  return note;
}

// Waits for the command so that its job is really queued, and says how it
// ended when that was not a clean exit with every byte read.
std::string ChannelPrinter::FinishCommand() {
  bool failed = failure_ != PrinterStatus::kOk;
  int status = 0;
  bool finished =
      ReapChild(failed ? timeouts_.finish_after_failure : timeouts_.command_finish, status);
  pid_ = -1;
  std::string how;
  if (!finished)
    how = "did not finish and was stopped";
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    how = ExitText(status);
  long unread = TakeUnread();
  if (unread > 0) {
    std::string left = "left " + std::to_string(unread) + " bytes unread";
    how = how.empty() ? left : how + " and " + left;
  }
  return how.empty() ? "" : "velquora: printer command " + how;
}

// True when the command ended within `limit`; otherwise it is terminated
// (then killed) so that a stuck command cannot hang the program's end.
bool ChannelPrinter::ReapChild(Millis limit, int& status) {
  Millis deadline = sys_->Now() + limit;
  Millis pause{1};
  PrinterSys::ChildExit exit;
  while (true) {
    int waited = sys_->WaitChild(pid_, false, exit);
    if (waited < 0 && waited != -EINTR) return true;  // nothing left to wait for
    if (exit.done) {
      status = exit.status;
      return true;
    }
    if (sys_->Now() >= deadline) break;
    sys_->Sleep(pause);
    pause = std::min(pause * 2, kPollSlice);
  }
  sys_->Kill(pid_, SIGTERM);
  Millis grace = sys_->Now() + Millis{1000};
  while (sys_->WaitChild(pid_, false, exit) >= 0 && !exit.done && sys_->Now() < grace)
    sys_->Sleep(Millis{10});
  if (!exit.done) {
    sys_->Kill(pid_, SIGKILL);
    while (sys_->WaitChild(pid_, true, exit) == -EINTR) {
    }
  }
  return false;
}

std::unique_ptr<PrinterPort> MakePrinter(const char* setting) {
  return std::make_unique<ChannelPrinter>(ParsePrinterSetting(setting), MakeRealPrinterSys());
}

}  // namespace velquora
