#include "platform/printer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/ascii_case.h"
#include "frontend/console/cp437.h"
#include "platform/error_text.h"
#include "platform/printer_default.h"

namespace velquora {
namespace {

constexpr int kLpPaperOut = 0x20;  // LP_POUTPA
constexpr int kLpSelected = 0x10;  // LP_PSELECD: clear when offline

// Devices without a poll method always report writable; a short sleep keeps
// a not-ready parallel port from spinning the CPU while the deadline runs.
constexpr Millis kPollSlice{50};
constexpr Millis kRetryPause{10};
// The command's own children are not ours: their end wakes nobody, so a
// group being stopped is looked at again this often.
constexpr Millis kGroupPollSlice{20};

constexpr std::string_view kDefaultDevice = "/dev/lp0";
constexpr std::string_view kSettingHint = "set VELQUORA_PRINTER to a file or to |lp -s";

bool IsPermissionError(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

std::string SignalName(int sig) {
  const char* name = sigabbrev_np(sig);
  return name ? std::string("SIG") + name : "signal " + std::to_string(sig);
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

std::string Seconds(Millis duration) {
  auto tenths = (duration.count() + 50) / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text.append(1, '.').append(std::to_string(tenths % 10));
  return text + " s";
}

std::string PrinterName(const PrinterTarget& target) {
  return target.kind == PrinterTarget::Kind::kCommand ? "|" + target.text : target.text;
}

// Whether `path` is in /dev, as written or once its folders' links are
// followed (a missing file's own name cannot be followed).
bool InDev(const std::filesystem::path& path) {
  auto part = path.begin();
  if (part == path.end() || *part != "/" || ++part == path.end() || *part != "dev") return false;
  return ++part != path.end();
}

// A path in /dev names a device, and a device is never created: a regular
// file made there would take every later print silently and could stand
// where a device node should appear.
bool IsDevicePath(std::string_view text) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(text), error);
  if (error) return InDev(fs::path(text).lexically_normal());
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  return InDev(absolute.lexically_normal()) || (!error && InDev(resolved));
}

std::string FaultReason(const PrinterFault& fault) {
  switch (fault.stage) {
    case PrinterFault::Stage::kStall: return "accepted nothing for " + Seconds(fault.stall);
    case PrinterFault::Stage::kStart: return "cannot be started: " + ErrorText(fault.err);
    default: return ErrorText(fault.err);
  }
}

// What the user can do about it, where the reason alone does not say.
std::string_view FaultHint(const PrinterTarget& target, const PrinterFault& fault) {
  const bool command = target.kind == PrinterTarget::Kind::kCommand;
  if (fault.lp_status) {
    switch (MapLpStatus(*fault.lp_status)) {
      case PrinterStatus::kOutOfPaper: return "the printer is out of paper";
      case PrinterStatus::kTimeout: return "the printer is offline";
      default: return "the printer reports a fault";
    }
  }
  if (fault.stage == PrinterFault::Stage::kOpen && target.is_default)
    return fault.err == EBUSY ? "a spooler holds the port: set VELQUORA_PRINTER to |lp -s"
                              : kSettingHint;
  if (fault.stage == PrinterFault::Stage::kOpen && fault.err == ENOENT)
    return MayCreate(target) ? "a missing file is created, but not its folder" : kSettingHint;
  if (command && (fault.stage == PrinterFault::Stage::kStall || fault.err == EPIPE))
    return "the command stopped reading its input";
  if (fault.stage == PrinterFault::Stage::kStall && fault.character_device)
    return "is it switched on and online?";
  return "";
}

// What the command wrote on its standard error, after its status: on the
// same line when it is one line, below it otherwise.
std::string MessagesText(const PrinterSys::Messages& messages) {
  std::string_view text = messages.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  // Cut at the front, the text may start inside a UTF-8 sequence.
  while (messages.cut && !text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80)
    text.remove_prefix(1);
  if (text.empty()) return "";
  std::string shown = (messages.cut ? "..." : "") + std::string(text);
  return (shown.find('\n') == std::string::npos ? ": " : ":\n") + shown;
}

}  // namespace

PrinterTarget ParsePrinterSetting(const char* setting) {
  std::string_view value = setting ? setting : "";
  PrinterTarget target;
  if (value.empty()) {
    target.text = kDefaultDevice;
    target.is_default = true;
  } else if (value.front() == '|') {
    target.kind = PrinterTarget::Kind::kCommand;
    target.text = value.substr(1);
  } else {
    target.text = value;
  }
  return target;
}

bool MayCreate(const PrinterTarget& target) {
  return target.kind == PrinterTarget::Kind::kPath && !target.is_default &&
         !IsDevicePath(target.text);
}

std::optional<PrinterCharset> ParsePrinterCharset(const char* setting) {
  const std::string value = AsciiLower(setting ? setting : "");
  if (value.empty()) return PrinterCharset::kAutomatic;
  if (value == "cp437") return PrinterCharset::kCp437;
  if (value == "utf-8" || value == "utf8") return PrinterCharset::kUtf8;
  return std::nullopt;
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

std::string FaultLine(const PrinterTarget& target, const PrinterFault& fault) {
  std::string line = "velquora: printer " + PrinterName(target) + ": " + FaultReason(fault);
  std::string_view hint = FaultHint(target, fault);
  if (!hint.empty()) line += " (" + std::string(hint) + ")";
  return line;
}

// How the command's end went: filled in while it is awaited and stopped.
struct ChannelPrinter::CommandEnd {
  bool reaped = false;  // `status` holds how it ended
  int status = 0;
  int wait_error = 0;    // waitpid failed: the status is unknown
  int stop_signal = 0;   // the signal that ended the wait
  bool ran_out = false;  // the time limit passed
  Millis limit{0};
  int stopped_with = 0;    // SIGTERM or SIGKILL, when it had to be stopped
  bool survivors = false;  // processes of its group outlived SIGKILL
  bool Over() const { return reaped || wait_error != 0; }
};

ChannelPrinter::ChannelPrinter(PrinterTarget target, std::unique_ptr<PrinterSys> sys,
                               PrinterTimeouts timeouts)
    : target_(std::move(target)), sys_(std::move(sys)), timeouts_(timeouts) {}

ChannelPrinter::~ChannelPrinter() {
  try {
    Finish([](const std::string&) {});
  } catch (...) {  // a destructor never throws; the lines have nowhere to go
  }
}

PrinterStatus ChannelPrinter::Send(std::string_view bytes) {
  // A failed channel stays failed: the same answer, no new system calls.
  if (failure_ != PrinterStatus::kOk) return failure_;
  if (bytes.empty()) return PrinterStatus::kOk;
  if (fd_ < 0) {
    if (choose_target_) target_ = std::exchange(choose_target_, nullptr)(target_);
    PrinterStatus opened = OpenChannel();
    if (opened != PrinterStatus::kOk) return opened;
  }
  if (!utf8_) return SendAll(bytes);
  std::string text;
  AppendPrinterUtf8(text, bytes);
  return SendAll(text);
}

PrinterStatus ChannelPrinter::OpenChannel() {
  if (target_.kind == PrinterTarget::Kind::kPath) return OpenPath();
  PrinterSys::Child child;
  int spawned = sys_->Spawn(target_.text, child);
  // A command that cannot be started is simply not there to print on.
  if (spawned < 0)
    return Fail(PrinterFault::Stage::kStart, -spawned, std::nullopt, PrinterStatus::kUnavailable);
  pid_ = child.pid;
  fd_ = child.fd;
  utf8_ = target_.charset != PrinterCharset::kCp437;
  return PrinterStatus::kOk;
}

PrinterStatus ChannelPrinter::OpenPath() {
  int fd = sys_->Open(target_.text, MayCreate(target_));
  if (fd >= 0) {
    fd_ = fd;
    fault_.character_device = sys_->IsCharacterDevice(fd);
    utf8_ = target_.charset == PrinterCharset::kUtf8 ||
            (target_.charset == PrinterCharset::kAutomatic && !fault_.character_device);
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
  return Fail(PrinterFault::Stage::kOpen, -fd, lp_status, MapOpenError(-fd, lp_status));
}

PrinterStatus ChannelPrinter::SendAll(std::string_view bytes) {
  Millis deadline = sys_->Now() + timeouts_.stall;
  bool spun = false;
  while (!bytes.empty()) {
    // A pipe whose reader has gone away shows POLLERR alone, even while it
    // has room; noticing it here keeps us from writing into nothing. A
    // hung-up device shows POLLHUP with it: its write tells what happened.
    int revents = sys_->Poll(fd_, Millis{0});
    if (revents > 0 && (revents & POLLERR) && !(revents & POLLHUP))
      return Fail(PrinterFault::Stage::kWrite, EPIPE, std::nullopt,
                  MapWriteError(EPIPE, std::nullopt));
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
      std::optional<int> lp_status = err == EIO ? StatusOfPrinter() : std::nullopt;
      return Fail(PrinterFault::Stage::kWrite, err, lp_status, MapWriteError(err, lp_status));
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
  if (now >= deadline) {
    fault_.stall = timeouts_.stall;
    return Fail(PrinterFault::Stage::kStall, 0, std::nullopt, PrinterStatus::kTimeout);
  }
  Millis slice = std::min(kPollSlice, deadline - now);
  int revents = sys_->Poll(fd_, slice);
  if (revents < 0 && revents != -EINTR)
    return Fail(PrinterFault::Stage::kWrite, -revents, std::nullopt,
                MapWriteError(-revents, std::nullopt));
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

PrinterStatus ChannelPrinter::Fail(PrinterFault::Stage stage, int err, std::optional<int> lp_status,
                                   PrinterStatus status) {
  fault_.stage = stage;
  fault_.err = err;
  fault_.lp_status = lp_status;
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
  // Only a file or device can lose bytes at its close (a network file
  // system reports its write errors here).
  if (closed < 0 && closed != -EINTR && pid_ <= 0 && close_error_.empty())
    close_error_ =
        "velquora: printer " + PrinterName(target_) + ": closing it failed: " + ErrorText(-closed);
}

void ChannelPrinter::Close() {
  CloseFd();
}

// Bytes still in the pipe once the command has ended were never printed.
long ChannelPrinter::TakeUnread() {
  if (probe_ < 0) return 0;
  long unread = sys_->UnreadBytes(probe_);
  sys_->Close(probe_);
  probe_ = -1;
  return std::max(unread, 0L);
}

int ChannelPrinter::Finish(const PrinterSay& say) {
  if (finished_) return 0;
  finished_ = true;
  CloseFd();
  if (failure_ != PrinterStatus::kOk) say(FaultLine(target_, fault_));
  if (!close_error_.empty()) say(close_error_);
  if (pid_ <= 0) return 0;
  // A command still running after a failure is likely stuck on it.
  const Millis limit =
      failure_ != PrinterStatus::kOk ? timeouts_.finish_after_failure : timeouts_.command_finish;
  sys_->HoldStopSignals(true);
  CommandEnd end = AwaitCommand(limit, say);
  if (!end.Over()) StopCommand(end);
  sys_->HoldStopSignals(false);
  std::string line = CommandLine(end);
  pid_ = -1;
  if (!line.empty()) say(line);
  return end.stop_signal == SIGTERM || end.stop_signal == SIGHUP ? end.stop_signal : 0;
}

// Waits until the command ends, a stop signal arrives or `limit` passes;
// says once what it waits for when that takes longer than a moment.
ChannelPrinter::CommandEnd ChannelPrinter::AwaitCommand(Millis limit, const PrinterSay& say) {
  CommandEnd end;
  end.limit = limit;
  const Millis start = sys_->Now();
  const Millis deadline = start + limit;
  const Millis note_at = start + timeouts_.wait_note;
  bool noted = false;
  for (;;) {
    if (Reap(end)) return end;
    const Millis now = sys_->Now();
    if (!noted && now >= note_at) {
      say("velquora: printer " + PrinterName(target_) +
          ": waiting for it to finish (Ctrl+C stops it)");
      noted = true;
    }
    if (now >= deadline) {
      end.ran_out = true;
      return end;
    }
    const Millis wake = noted ? deadline : std::min(note_at, deadline);
    end.stop_signal = sys_->AwaitChildOrStop(wake - now);
    if (end.stop_signal != 0) return end;
  }
}

// True when the command has been reaped (or cannot be waited for).
bool ChannelPrinter::Reap(CommandEnd& end) {
  if (end.Over()) return true;
  PrinterSys::ChildExit exit;
  int waited = sys_->WaitChild(pid_, exit);
  if (waited < 0 && waited != -EINTR) {
    end.wait_error = -waited;
  } else if (exit.done) {
    end.reaped = true;
    end.status = exit.status;
  }
  return end.Over();
}

// The whole process group, so that nothing the command started lives on:
// SIGTERM (and SIGCONT, should it be stopped), then SIGKILL for what is left.
void ChannelPrinter::StopCommand(CommandEnd& end) {
  sys_->KillGroup(pid_, SIGTERM);
  sys_->KillGroup(pid_, SIGCONT);
  end.stopped_with = SIGTERM;
  if (GroupGoneWithin(timeouts_.term_grace, true, end)) return;
  sys_->KillGroup(pid_, SIGKILL);
  end.stopped_with = SIGKILL;
  end.survivors = !GroupGoneWithin(timeouts_.kill_grace, false, end);
}

// True when, within `grace`, the command is reaped and no process of its
// group runs any more. With `hurry`, another stop signal cuts the grace short.
bool ChannelPrinter::GroupGoneWithin(Millis grace, bool hurry, CommandEnd& end) {
  const Millis deadline = sys_->Now() + grace;
  for (;;) {
    if (Reap(end) && !sys_->GroupAlive(pid_)) return true;
    const Millis now = sys_->Now();
    if (now >= deadline) return false;
    if (sys_->AwaitChildOrStop(std::min(kGroupPollSlice, deadline - now)) != 0 && hurry)
      return false;
  }
}

std::string ChannelPrinter::CommandLine(const CommandEnd& end) {
  std::string how;
  if (end.stopped_with != 0) {
    how = end.ran_out ? "still running after " + Seconds(end.limit)
                      : "waiting ended by " + SignalName(end.stop_signal);
    how += "; stopped with " + SignalName(end.stopped_with);
    if (end.stopped_with == SIGKILL) how += " (SIGTERM had not ended it)";
    if (end.survivors) how += "; processes of its group " + std::to_string(pid_) + " still run";
  } else if (end.wait_error != 0) {
    how = "its exit status is unknown (" + ErrorText(end.wait_error) + ")";
  } else if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
    how = ExitText(end.status);
  }
  long unread = TakeUnread();
  PrinterSys::Messages messages = sys_->TakeMessages();
  if (unread > 0) {
    std::string left = unread == 1 ? std::string("1 byte was never read")
                                   : std::to_string(unread) + " bytes were never read";
    how = how.empty() ? left : how + "; " + left;
  }
  if (how.empty()) return "";  // a clean end: what it said does not matter
  return "velquora: printer " + PrinterName(target_) + ": " + how + MessagesText(messages);
}

Result<std::unique_ptr<ChannelPrinter>> MakePrinter(const char* setting, const char* charset) {
  std::optional<PrinterCharset> chosen = ParsePrinterCharset(charset);
  if (!chosen) {
    return Refusal{std::string("VELQUORA_PRINTER_CHARSET is \"") + charset +
                   "\"; it can be cp437 or utf-8 (or unset: cp437 for a device, utf-8 otherwise)"};
  }
  PrinterTarget target = ParsePrinterSetting(setting);
  target.charset = *chosen;
  const bool is_default = target.is_default;
  auto printer = std::make_unique<ChannelPrinter>(std::move(target), MakeRealPrinterSys());
  if (is_default) {
    printer->ChooseTargetWith(
        [](const PrinterTarget& device) { return ChooseDefaultPrinter(device); });
  }
  return printer;
}

}  // namespace velquora
