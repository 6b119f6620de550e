// The printer channel: a device, a file or a command fed on its standard
// input, chosen by VELQUORA_PRINTER. The console hands it bytes; this layer
// converts them to the printer's character set, moves them with non-blocking
// writes under its own stall deadline and turns every failure into one of the
// six printer conditions. It remembers why a channel failed, so that once the
// terminal is restored the user can be told which printer failed and how.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/result.h"
#include "frontend/console/ports.h"

namespace velquora {

// How program codes become printer bytes. Automatic: code page 437 for a
// character device (a PC printer), UTF-8 for a file and a command.
enum class PrinterCharset { kAutomatic, kCp437, kUtf8 };

// Where the bytes go: a device or file path, or a shell command.
struct PrinterTarget {
  enum class Kind { kPath, kCommand };
  Kind kind = Kind::kPath;
  std::string text;         // the path, or the command for /bin/sh -c
  bool is_default = false;  // VELQUORA_PRINTER was unset or empty
  PrinterCharset charset = PrinterCharset::kAutomatic;
};

PrinterTarget ParsePrinterSetting(const char* setting);

// Whether a missing file may be made for the target: never for a command or
// a device (the default, a path in /dev, as written or once its folders'
// links are followed). Asked when the channel opens, not when the setting is
// read: following links is work the program's start does not need.
bool MayCreate(const PrinterTarget& target);

// The VELQUORA_PRINTER_CHARSET value: unset or empty is automatic; cp437,
// utf-8 and utf8 in any case; nullopt for anything else.
std::optional<PrinterCharset> ParsePrinterCharset(const char* setting);

// How the errno of a failed open or write maps onto a printer condition.
// `lp_status` is the LPGETSTATUS byte when the channel is a parallel printer
// (nullopt otherwise); it only matters for EIO.
PrinterStatus MapOpenError(int err, std::optional<int> lp_status);
PrinterStatus MapWriteError(int err, std::optional<int> lp_status);
PrinterStatus MapLpStatus(int lp_status);

// Why a channel failed, as the system said it.
struct PrinterFault {
  enum class Stage { kNone, kOpen, kStart, kWrite, kStall };
  Stage stage = Stage::kNone;
  int err = 0;                    // the errno (kOpen, kStart, kWrite)
  std::optional<int> lp_status;   // what a parallel port said about an EIO
  bool character_device = false;  // the channel is a device, not a file
  Millis stall{0};                // how long nothing was accepted (kStall)
};

// The stderr line for a fault: the printer's name, the system's reason, and
// a hint where one helps.
std::string FaultLine(const PrinterTarget& target, const PrinterFault& fault);

// Every system call the channel makes, so that tests can script failures and
// time. Calls that can fail return -errno.
class PrinterSys {
 public:
  struct Child {
    pid_t pid = -1;  // also the command's process group
    int fd = -1;     // the write end of the command's standard input
  };
  struct ChildExit {
    bool done = false;
    int status = 0;  // as from waitpid
  };
  // What the command wrote on its standard error: the last bytes of it.
  struct Messages {
    std::string text;
    bool cut = false;  // it wrote more than was kept
  };

  virtual ~PrinterSys() = default;
  // Opens for appending, non-blocking; creates a regular file when allowed.
  virtual int Open(const std::string& path, bool create) = 0;
  virtual bool IsCharacterDevice(int fd) = 0;
  // Starts the command in a process group of its own, its stdin on a pipe
  // and its stderr captured; -errno when it cannot start.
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
  // Never blocks.
  virtual int WaitChild(pid_t pid, ChildExit& exit) = 0;
  virtual int KillGroup(pid_t group, int signal) = 0;
  // True while any process of the group is still running (zombies are not).
  virtual bool GroupAlive(pid_t group) = 0;
  // While held, SIGINT, SIGTERM and SIGHUP (unless the program was started
  // with them ignored) do not act: AwaitChildOrStop reports them instead.
  virtual void HoldStopSignals(bool hold) = 0;
  // Sleeps until a child changes state, a held stop signal arrives or the
  // timeout passes; the stop signal, or 0.
  virtual int AwaitChildOrStop(Millis timeout) = 0;
  // Ends the capture of the command's standard error and returns it.
  virtual Messages TakeMessages() = 0;
  virtual Millis Now() = 0;
  virtual void Sleep(Millis duration) = 0;
};

// The real system calls; `shell` is the command interpreter for commands.
std::unique_ptr<PrinterSys> MakeRealPrinterSys(std::string shell = "/bin/sh");

struct PrinterTimeouts {
  Millis stall{5000};                 // no progress this long: "Device timeout"
  Millis command_finish{60000};       // a command still running at the end is stopped
  Millis finish_after_failure{5000};  // the same after a failure, when it is likely stuck
  Millis wait_note{500};              // waiting longer than this is said on stderr
  Millis term_grace{2000};            // SIGTERM, then this long, then SIGKILL
  Millis kill_grace{1000};            // how long SIGKILL is given to work
};

// Receives the lines for standard error, one at a time, without the final
// newline (a command's own messages may add lines of their own).
using PrinterSay = std::function<void(const std::string&)>;

class ChannelPrinter : public PrinterPort {
 public:
  ChannelPrinter(PrinterTarget target, std::unique_ptr<PrinterSys> sys,
                 PrinterTimeouts timeouts = {});
  // Finishes quietly when Finish was not called.
  ~ChannelPrinter() override;
  ChannelPrinter(const ChannelPrinter&) = delete;
  ChannelPrinter& operator=(const ChannelPrinter&) = delete;

  PrinterStatus Send(std::string_view bytes) override;
  void Close() override;

  // How the target is chosen, once, when the first character is sent (for
  // the default printer, see printer_default.h); unset: as it stands.
  using TargetChooser = std::function<PrinterTarget(const PrinterTarget&)>;
  void ChooseTargetWith(TargetChooser choose) { choose_target_ = std::move(choose); }

  // The end of the channel, once the terminal is restored: closes it, says
  // why it failed, waits for a command (saying so when that takes longer than
  // a moment), stops it when the wait is ended by a signal or runs out, and
  // says how the command ended unless that was cleanly. Returns SIGTERM or
  // SIGHUP when one of them ended the wait (the program should die of it),
  // otherwise 0. Only the first call does anything.
  int Finish(const PrinterSay& say);

 private:
  struct CommandEnd;

  PrinterStatus OpenChannel();
  PrinterStatus OpenPath();
  PrinterStatus SendAll(std::string_view bytes);
  PrinterStatus WaitWritable(Millis deadline, bool& spun);
  std::optional<int> StatusOfPrinter();
  PrinterStatus Fail(PrinterFault::Stage stage, int err, std::optional<int> lp_status,
                     PrinterStatus status);
  void CloseFd();
  CommandEnd AwaitCommand(Millis limit, const PrinterSay& say);
  bool Reap(CommandEnd& end);
  void StopCommand(CommandEnd& end);
  bool GroupGoneWithin(Millis grace, bool hurry, CommandEnd& end);
  long TakeUnread();
  std::string CommandLine(const CommandEnd& end);

  PrinterTarget target_;
  TargetChooser choose_target_;
  std::unique_ptr<PrinterSys> sys_;
  PrinterTimeouts timeouts_;
  int fd_ = -1;
  int probe_ = -1;  // the command pipe's extra read end, kept until it is reaped
  pid_t pid_ = -1;
  bool utf8_ = false;
  bool finished_ = false;
  PrinterStatus failure_ = PrinterStatus::kOk;
  PrinterFault fault_;
  std::string close_error_;  // what closing the channel itself reported
};

// The printer chosen by the VELQUORA_PRINTER and VELQUORA_PRINTER_CHARSET
// values (nullptr: unset). Refused when the character set is not one the
// program knows.
Result<std::unique_ptr<ChannelPrinter>> MakePrinter(const char* setting, const char* charset);

}  // namespace velquora
