// The printer channel: a device, a file or a command fed on its standard
// input, chosen by VELQUORA_PRINTER. The console hands it bytes; this layer
// moves them with non-blocking writes under its own stall deadline and turns
// every failure into one of the six printer conditions.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/ports.h"

namespace velquora {

// The printer chosen by the VELQUORA_PRINTER value (nullptr or "" = /dev/lp0).
std::unique_ptr<PrinterPort> MakePrinter(const char* setting);

// Where the bytes go: a device or file path, or a shell command.
struct PrinterTarget {
  enum class Kind { kPath, kCommand };
  Kind kind = Kind::kPath;
  std::string text;        // the path, or the command for /bin/sh -c
  bool may_create = true;  // the default device is never created
};

PrinterTarget ParsePrinterSetting(const char* setting);

// How the errno of a failed open or write maps onto a printer condition.
// `lp_status` is the LPGETSTATUS byte when the channel is a parallel printer
// (nullopt otherwise); it only matters for EIO.
PrinterStatus MapOpenError(int err, std::optional<int> lp_status);
PrinterStatus MapWriteError(int err, std::optional<int> lp_status);
PrinterStatus MapLpStatus(int lp_status);

// Every system call the channel makes, so that tests can script failures and
// time. Calls that can fail return -errno.
class PrinterSys {
 public:
  struct Child {
    pid_t pid = -1;
    int fd = -1;  // the write end of the command's standard input
  };
  struct ChildExit {
    bool done = false;
    int status = 0;  // as from waitpid
  };

  virtual ~PrinterSys() = default;
  // Opens for appending, non-blocking; creates a regular file when allowed.
  virtual int Open(const std::string& path, bool create) = 0;
  // Starts the command with its stdin on a pipe; -errno when it cannot start.
  virtual int Spawn(const std::string& command, Child& child) = 0;
  virtual long Write(int fd, std::string_view bytes) = 0;
  // Returns the revents for POLLOUT (0 when the timeout passed).
  virtual int Poll(int fd, Millis timeout) = 0;
  virtual int LpStatus(int fd) = 0;
  // A second read end of the pipe behind `fd`, so that what the command
  // leaves unread can still be counted after it has ended.
  virtual int ReopenForReading(int fd) = 0;
  // Bytes in a pipe that no reader has taken.
  virtual long UnreadBytes(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int WaitChild(pid_t pid, bool block, ChildExit& exit) = 0;
  virtual int Kill(pid_t pid, int signal) = 0;
  virtual Millis Now() = 0;
  virtual void Sleep(Millis duration) = 0;
};

// The real system calls; `shell` is the command interpreter for commands.
std::unique_ptr<PrinterSys> MakeRealPrinterSys(std::string shell = "/bin/sh");

struct PrinterTimeouts {
  Millis stall{5000};                 // no progress this long: "Device timeout"
  Millis command_finish{60000};       // a command still running at close is stopped
  Millis finish_after_failure{5000};  // the same after a failure, when it is likely stuck
};

class ChannelPrinter : public PrinterPort {
 public:
  ChannelPrinter(PrinterTarget target, std::unique_ptr<PrinterSys> sys,
                 PrinterTimeouts timeouts = {});
  ~ChannelPrinter() override;
  ChannelPrinter(const ChannelPrinter&) = delete;
  ChannelPrinter& operator=(const ChannelPrinter&) = delete;

  PrinterStatus Send(std::string_view bytes) override;
  std::string Close() override;

 private:
  PrinterStatus OpenChannel();
  PrinterStatus OpenPath();
  PrinterStatus WriteAll(std::string_view bytes);
  PrinterStatus WaitWritable(Millis deadline, bool& spun);
  std::optional<int> StatusOfPrinter();
  PrinterStatus Fail(PrinterStatus status);
  void CloseFd();
  std::string FinishCommand();
  long TakeUnread();
  bool ReapChild(Millis limit, int& status);

  PrinterTarget target_;
  std::unique_ptr<PrinterSys> sys_;
  PrinterTimeouts timeouts_;
  int fd_ = -1;
  int probe_ = -1;  // the command pipe's extra read end, kept until it is reaped
  pid_t pid_ = -1;
  PrinterStatus failure_ = PrinterStatus::kOk;
  std::string close_error_;  // what closing the channel itself reported
};

}  // namespace velquora
