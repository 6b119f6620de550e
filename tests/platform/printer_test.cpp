// The printer channel's logic on scripted system calls: how each errno and a
// stall map onto the printer conditions, the write loop, and closing.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <vector>

#include "platform/printer_status_print.h"

namespace velquora {

namespace {

// The tests drive a ChannelPrinter with no real device, process or clock. The setting tests call
// the parsers directly; the others script a FakeSys, hand it to a printer through MakeChannel,
// then run Send, Close and Finish and compare the returned status, the stderr lines and what the
// fake recorded. All waiting moves the fake's `now` instead of real time, so a 60 s limit passes
// at once and end times can be checked to the millisecond. The printer owns the fake, and the test
// keeps a plain pointer to it for those checks.
constexpr int kFd = 7;
// Serves both as the child's process id and as its group id: WaitChild and KillGroup each expect
// this same number, and it shows up in the line about a group that still runs.
constexpr pid_t kPid = 4242;

// Scripted system calls on a fake clock. Polling with a timeout on a stalled
// channel lets the clock run; a call cap stops a loop that never ends. The
// command is a shell that ends at `child_ends_at`, alone in its group unless
// `group_outlives_shell` keeps a child of it running.
class FakeSys : public PrinterSys {
 public:
  // 2^40 ms, about 35 years, lies beyond every limit tested, yet below the 2^50 ms that Count()
  // jumps to, so even a child that never ends counts as ended once the call cap has struck.
  static constexpr Millis kNever{1LL << 40};

  // Results follow one convention throughout the fake: zero or more is success, a negative value
  // is minus the errno.
  int open_result = kFd;
  int close_result = 0;     // what closing the channel (not its extra read end) gives
  int probe_result = -EIO;  // the second open that asks a port for its status
  bool character_device = false;
  int spawn_result = 0;
  int lp_status = -ENOTTY;  // not a parallel printer
  // What Poll reports whenever the channel is not stalled. Adding POLLERR to it plays a reader
  // that has gone.
  int ready_revents = POLLOUT;
  bool stalled = false;
  std::deque<long> write_script;                   // used first, then on_write
  std::function<long(std::string_view)> on_write;  // default: takes everything
  // Zero means the command has already ended at the first wait, so a test that does not care about
  // waiting needs no setup.
  Millis child_ends_at{0};
  // A raw wait status as waitpid stores it, not an exit code: exit 3 is W_EXITCODE(3, 0), and a
  // bare signal number means killed by that signal.
  int child_status = 0;
  int wait_error = 0;  // waitpid fails with this errno
  bool obeys_sigterm = true;
  bool group_outlives_shell = false;  // SIGTERM ends the shell, not its child
  bool group_survives_sigkill = false;
  // AwaitChildOrStop takes the first entry that is due and sets its signal to 0 once delivered, so
  // entries belong in order of time.
  std::vector<std::pair<Millis, int>> stop_signals;  // when each arrives
  long unread = 0;
  Messages messages;

  // The bytes accepted by Write in order, after any conversion of the character set. Bytes sent
  // twice or dropped by the write loop show up here.
  std::string written;
  // One entry for each Open, holding its `create` argument. Its length is also how Open tells the
  // first call from the later probe.
  std::vector<bool> opens_created;
  std::vector<int> kills;
  // Runs parallel to `kills`: entry i is the fake time at which signal i was sent.
  std::vector<Millis> kill_times;
  std::vector<bool> holds;
  int writes = 0;
  // Counts each call of the interface, reads of the clock included. An unchanged count across a
  // Send or Finish proves that it answered from its own state.
  int calls = 0;
  Millis now{0};

  // The entry is recorded before the size is tested, so the first call sees size 1 and gets
  // open_result, and each later one gets probe_result.
  int Open(const std::string&, bool create) override {
    Count();
    opens_created.push_back(create);
    return opens_created.size() == 1 ? open_result : probe_result;
  }
  bool IsCharacterDevice(int) override { return Count(), character_device; }
  int Spawn(const std::string&, Child& child) override {
    Count();
    if (spawn_result < 0) return spawn_result;
    // The command's input gets the same descriptor as an opened path, so close_result applies to
    // both kinds of target.
    child = {kPid, kFd};
    return 0;
  }
  long Write(int, std::string_view bytes) override {
    Count();
    ++writes;
    // The result is chosen in order: a scripted value, else on_write, else the full size. The
    // script is used up entry by entry, so a test can upset the first few writes and let the rest
    // go through.
    long n = static_cast<long>(bytes.size());
    if (!write_script.empty()) {
      n = write_script.front();
      write_script.pop_front();
    } else if (on_write) {
      n = on_write(bytes);
    }
    // Only the accepted front part is kept: offered 16 bytes with a result of 3, the fake stores
    // 3, and the caller must offer the other 13 again. Zero and negative results store nothing.
    if (n > 0) written.append(bytes.substr(0, static_cast<size_t>(n)));
    return n;
  }
  int Poll(int, Millis timeout) override {
    Count();
    // A zero timeout only asks for the present state, so the clock must not move even when the
    // channel is stalled.
    if (timeout.count() == 0) return stalled ? 0 : ready_revents;
    // A ready channel answers at once and leaves the clock alone. A caller that polls a ready
    // channel whose writes give EAGAIN therefore gains no time from Poll and has to call Sleep to
    // reach its deadline.
    if (!stalled) return ready_revents;
    now += timeout;
    return 0;
  }
  int LpStatus(int) override { return Count(), lp_status; }
  int ReopenForReading(int) override { return Count(), kFd + 1; }
  long UnreadBytes(int) override { return Count(), unread; }
  // close_result is tied to kFd alone. The extra read end, kFd + 1, and a probe opened as kFd + 2
  // close without error, so a scripted failure can only come from the channel itself.
  int Close(int fd) override { return Count(), fd == kFd ? close_result : 0; }
  int WaitChild(pid_t pid, ChildExit& exit) override {
    Count();
    EXPECT_EQ(pid, kPid);
    // Once a wait has reported the end, the process id is no longer the caller's to wait for, so a
    // second wait is a test failure here.
    EXPECT_FALSE(reaped_) << "waited for a child already reaped";
    // The error comes before the end is looked at and leaves the child unreaped, as with a waitpid
    // that fails: `exit` is not filled in.
    if (wait_error) return -wait_error;
    exit.done = now >= child_ends_at;
    if (exit.done) {
      exit.status = child_status;
      reaped_ = true;
    }
    return 0;
  }
  int KillGroup(pid_t group, int signal) override {
    Count();
    EXPECT_EQ(group, kPid);
    kills.push_back(signal);
    kill_times.push_back(now);
    // Says whether this signal clears the whole group. SIGKILL does unless group_survives_sigkill
    // is set; SIGTERM does only if it is obeyed and no child of the shell stays behind. SIGCONT
    // and other signals are just recorded.
    bool ends = signal == SIGKILL ? !group_survives_sigkill
                                  : signal == SIGTERM && obeys_sigterm && !group_outlives_shell;
    // With group_outlives_shell, SIGTERM ends the shell while the group stays alive, so WaitChild
    // reports an end and GroupAlive still answers true. A printer that looked at the shell alone
    // would stop too early.
    if (ends || (signal == SIGTERM && group_outlives_shell)) EndShell(signal);
    if (ends) group_alive_ = false;
    return 0;
  }
  // Turns false only through KillGroup, not when the child ends by itself at child_ends_at.
  bool GroupAlive(pid_t group) override {
    Count();
    EXPECT_EQ(group, kPid);
    return group_alive_;
  }
  void HoldStopSignals(bool hold) override {
    Count();
    holds.push_back(hold);
  }
  int AwaitChildOrStop(Millis timeout) override {
    Count();
    // The order matters: the stop signals must be held before the wait begins, so that one
    // arriving is returned from here as a value.
    EXPECT_FALSE(holds.empty() || !holds.back()) << "awaited without holding the stop signals";
    Millis wake = now + timeout;
    // The end of the child cuts the wait short. With now 0, a timeout of 500 and an end at 499,
    // the clock stops at 499, which lets the tests tell a wake-up from a fixed polling interval.
    if (!reaped_ && child_ends_at > now && child_ends_at < wake) wake = child_ends_at;
    for (auto& [at, sig] : stop_signals) {
      // Compared with the shortened wake time, so a signal due after the child's end is not
      // delivered in this call. At the same instant the signal wins over the end.
      if (sig != 0 && at <= wake) {
        // A signal that fell due before this call is delivered now, without turning the clock
        // back.
        now = std::max(now, at);
        return std::exchange(sig, 0);
      }
    }
    now = wake;
    return 0;
  }
  Messages TakeMessages() override { return Count(), messages; }
  Millis Now() override { return Count(), now; }
  void Sleep(Millis duration) override {
    Count();
    now += duration;
  }

 private:
  void Count() {
    // Testing for equality reports the failure once, however many calls follow. The jump of the
    // clock then carries time-limited loops past their deadlines, so the test run ends instead of
    // hanging.
    if (++calls == 200000) {
      ADD_FAILURE() << "the printer loops without end";
      now = Millis{1LL << 50};
    }
  }
  void EndShell(int signal) {
    // A child that has already ended keeps its own status; a late signal must not rewrite it as
    // killed.
    if (child_ends_at > now) {
      child_ends_at = now;
      child_status = signal;  // killed by it
    }
  }

  bool reaped_ = false;
  bool group_alive_ = true;
};

// `sys` is borrowed: the fake belongs to `printer`, so the pointer must not be used after the
// Channel is gone.
struct Channel {
  FakeSys* sys;
  ChannelPrinter printer;
};

// Builds a printer on a fresh fake. `setup` runs before the printer is constructed, so the script
// is complete before any system call can happen. The tests here leave `timeouts` at its default,
// so the 5 s and 60 s they expect come from the defaults of PrinterTimeouts.
std::unique_ptr<Channel> MakeChannel(PrinterTarget target, std::function<void(FakeSys&)> setup = {},
                                     PrinterTimeouts timeouts = {}) {
  auto sys = std::make_unique<FakeSys>();
  // Taken before the move, which leaves `sys` null. Moving the unique_ptr does not move the
  // object, so this pointer and references captured in `setup` stay valid.
  FakeSys* raw = sys.get();
  if (setup) setup(*raw);
  return std::unique_ptr<Channel>(
      new Channel{raw, ChannelPrinter(std::move(target), std::move(sys), timeouts)});
}

// The path names no device, and on its own does not settle the character set: the charset test
// makes the same target a device through character_device.
const PrinterTarget kFile{PrinterTarget::Kind::kPath, "/tmp/printer.txt"};
const PrinterTarget kCommand{PrinterTarget::Kind::kCommand, "lp -s"};

// The stderr lines of the channel's end, and the signal it asks to die of.
struct Ending {
  std::vector<std::string> lines;
  int signal = 0;
};

// Gathers the lines in the order in which the printer reports them, so a test can tell the failure
// of the channel (first) from the end of the command (last).
Ending Finish(ChannelPrinter& printer) {
  Ending ending;
  ending.signal = printer.Finish([&](const std::string& line) { ending.lines.push_back(line); });
  return ending;
}

// Null and empty both give the default device, but only those set is_default; writing out /dev/lp0
// gives the same text without the flag. Whether a file may be created depends on where the path
// leads: /tmp/../dev/./lp0 ends in /dev and may not, /dev/../var/tmp/out.prn leaves it and may,
// and /devices merely begins with the same letters.
TEST(PrinterSetting, ChoosesDeviceFileOrCommand) {
  struct Case {
    const char* setting;
    PrinterTarget::Kind kind;
    const char* text;
    bool may_create;
    bool is_default;
  } cases[] = {
      {nullptr, PrinterTarget::Kind::kPath, "/dev/lp0", false, true},
      {"", PrinterTarget::Kind::kPath, "/dev/lp0", false, true},
      // A device is never created, however its path is written.
      {"/dev/lp0", PrinterTarget::Kind::kPath, "/dev/lp0", false, false},
      {"/dev/usb/lp9", PrinterTarget::Kind::kPath, "/dev/usb/lp9", false, false},
      {"//dev//lp0", PrinterTarget::Kind::kPath, "//dev//lp0", false, false},
      {"/tmp/../dev/./lp0", PrinterTarget::Kind::kPath, "/tmp/../dev/./lp0", false, false},
      {"/dev/../var/tmp/out.prn", PrinterTarget::Kind::kPath, "/dev/../var/tmp/out.prn", true,
       false},
      {"/devices/out.prn", PrinterTarget::Kind::kPath, "/devices/out.prn", true, false},
      {"out.prn", PrinterTarget::Kind::kPath, "out.prn", true, false},
      {"/var/tmp/out.prn", PrinterTarget::Kind::kPath, "/var/tmp/out.prn", true, false},
      {"|lp -s -d q", PrinterTarget::Kind::kCommand, "lp -s -d q", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    PrinterTarget target = ParsePrinterSetting(c.setting);
    EXPECT_EQ(target.kind, c.kind);
    // The text stays as written: doubled slashes and dots are resolved for the create decision
    // only, not in the stored path. For a command the leading bar is gone.
    EXPECT_EQ(target.text, c.text);
    EXPECT_EQ(MayCreate(target), c.may_create);
    EXPECT_EQ(target.is_default, c.is_default);
  }
}

// Letter case is ignored and the hyphen of utf-8 is optional, but nothing is trimmed: "utf-8 "
// with its trailing space is refused like an unknown name. nullopt stands for refused, which
// differs from kAutomatic for unset.
TEST(PrinterSetting, CharacterSetValues) {
  using Charset = std::optional<PrinterCharset>;
  struct Case {
    const char* setting;
    Charset charset;
  } cases[] = {
      {nullptr, PrinterCharset::kAutomatic},
      {"", PrinterCharset::kAutomatic},
      {"cp437", PrinterCharset::kCp437},
      {"CP437", PrinterCharset::kCp437},
      {"utf-8", PrinterCharset::kUtf8},
      {"UTF-8", PrinterCharset::kUtf8},
      {"utf8", PrinterCharset::kUtf8},
      {"latin1", std::nullopt},
      {"utf-8 ", std::nullopt},
      {"437", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    EXPECT_EQ(ParsePrinterCharset(c.setting), c.charset);
  }
  // The target is the valid default, so the refusal can only come from the character set, and its
  // text must name the variable and quote the value given.
  const Result<std::unique_ptr<ChannelPrinter>> refused = MakePrinter(nullptr, "latin1");
  // Has to stop the test on failure, because the next check reads a refusal that would not exist.
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.refusal(),
            (Refusal{"VELQUORA_PRINTER_CHARSET is \"latin1\"; it can be cp437 or utf-8 (or unset: "
                     "cp437 for a device, utf-8 otherwise)"}));
}

// "é", Ctrl+A, "Å", "█" and the line end: how each target gets them.
TEST(PrinterCharsets, DeviceGetsCodePage437FilesAndCommandsUtf8) {
  // Seven codes, one byte each. In UTF-8 they become 11 bytes, as the two letters take two bytes
  // each and the block three, while 0x01, 0x7F, CR and LF stay as they are in both forms.
  const std::string codes = "\x82\x01\x8F\xDB\x7F\r\n";
  const std::string cp437 = codes;
  const std::string utf8 = "\xC3\xA9\x01\xC3\x85\xE2\x96\x88\x7F\r\n";
  struct Case {
    const char* name;
    PrinterTarget target;
    bool character_device;
    PrinterCharset charset;
    std::string bytes;
  } cases[] = {
      {"device", kFile, true, PrinterCharset::kAutomatic, cp437},
      {"file", kFile, false, PrinterCharset::kAutomatic, utf8},
      {"command", kCommand, false, PrinterCharset::kAutomatic, utf8},
      {"device asked for utf-8", kFile, true, PrinterCharset::kUtf8, utf8},
      {"file asked for cp437", kFile, false, PrinterCharset::kCp437, cp437},
      {"command asked for cp437", kCommand, false, PrinterCharset::kCp437, cp437},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes the row's own copy of the target, which is why the loop takes its rows by non-const
    // reference; kFile and kCommand stay untouched.
    c.target.charset = c.charset;
    auto ch =
        MakeChannel(c.target, [&](FakeSys& sys) { sys.character_device = c.character_device; });
    // The codes go out in two sends, split after the third. The joined output must equal a single
    // conversion, so the choice of character set has to hold from one Send to the next.
    ASSERT_EQ(ch->printer.Send(codes.substr(0, 3)), PrinterStatus::kOk);
    ASSERT_EQ(ch->printer.Send(codes.substr(3)), PrinterStatus::kOk);
    EXPECT_EQ(ch->sys->written, c.bytes);
  }
}

// Each failure, at the open or at a write, the condition it becomes and the
// line the user gets on stderr at the end. A failed channel then answers the
// same without touching the system again.
TEST(PrinterFailures, MapEachErrnoAndTheStallToItsConditionAndReason) {
  // Minus ENOTTY as the status result plays a channel that cannot be asked for printer status; the
  // condition then rests on the errno alone.
  constexpr int kNoPrinter = -ENOTTY;
  // Cannot clash with a row's errno, since those are positive and 0 means that no write fails.
  constexpr long kStall = -1;  // the write never makes progress
  const PrinterTarget kDefault = ParsePrinterSetting(nullptr);
  const PrinterTarget kDevice = ParsePrinterSetting("/dev/usb/lp0");
  const std::string file = "velquora: printer /tmp/printer.txt: ";
  const std::string lp0 = "velquora: printer /dev/lp0: ";
  const std::string usb = "velquora: printer /dev/usb/lp0: ";
  const std::string command = "velquora: printer |lp -s: ";
  // In the rows below, the default device gets this advice for its open failures except EBUSY,
  // which has its own. A device the user chose gets it when the path is missing (ENOENT) but not
  // for ENODEV.
  const std::string hint = " (set VELQUORA_PRINTER to a file or to |lp -s)";
  struct Case {
    const char* name;
    PrinterTarget target;
    int open_errno;
    long write_errno;
    // Settles what EIO means: in these rows 0x30 gives out of paper, 0x08 offline, which becomes
    // kTimeout, and 0x18 a fault. After a failed write the open channel itself is asked; after a
    // failed open there is none, so a second open must succeed first.
    int lp_status;
    int probe_result;
    PrinterStatus expected;
    std::string line;
  } cases[] = {
      {"no /dev/lp0", kDefault, ENOENT, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       lp0 + "No such file or directory" + hint},
      {"no parport driver", kDefault, ENODEV, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       lp0 + "No such device" + hint},
      {"no port behind lp0", kDefault, ENXIO, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       lp0 + "No such device or address" + hint},
      {"spooler holds lp0", kDefault, EBUSY, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       lp0 + "Device or resource busy (a spooler holds the port: set VELQUORA_PRINTER to |lp -s)"},
      {"lp0 not ours", kDefault, EACCES, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       lp0 + "Permission denied" + hint},
      {"open EACCES", kFile, EACCES, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Permission denied"},
      {"open EPERM", kFile, EPERM, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Operation not permitted"},
      {"open EROFS", kFile, EROFS, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Read-only file system"},
      {"open ENOSPC", kFile, ENOSPC, 0, kNoPrinter, -EIO, PrinterStatus::kOutOfPaper,
       file + "No space left on device"},
      {"open ENOENT", kFile, ENOENT, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       file + "No such file or directory (a missing file is created, but not its folder)"},
      {"open ENODEV", kDevice, ENODEV, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       usb + "No such device"},
      {"no such device", kDevice, ENOENT, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       usb + "No such file or directory" + hint},
      {"open EISDIR", kFile, EISDIR, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       file + "Is a directory"},
      {"open EIO, port says paper out", kDevice, EIO, 0, 0x30, kFd + 2, PrinterStatus::kOutOfPaper,
       usb + "Input/output error (the printer is out of paper)"},
      {"open EIO, port offline", kDevice, EIO, 0, 0x08, kFd + 2, PrinterStatus::kTimeout,
       usb + "Input/output error (the printer is offline)"},
      {"open EIO, port selected", kDevice, EIO, 0, 0x18, kFd + 2, PrinterStatus::kFault,
       usb + "Input/output error (the printer reports a fault)"},
      {"open EIO, cannot ask", kDevice, EIO, 0, kNoPrinter, -EIO, PrinterStatus::kFault,
       usb + "Input/output error"},
      {"open EIO, not a printer", kFile, EIO, 0, kNoPrinter, kFd + 2, PrinterStatus::kFault,
       file + "Input/output error"},
      {"write ENOSPC", kFile, 0, ENOSPC, kNoPrinter, -EIO, PrinterStatus::kOutOfPaper,
       file + "No space left on device"},
      {"write EIO, paper out", kDevice, 0, EIO, 0x30, -EIO, PrinterStatus::kOutOfPaper,
       usb + "Input/output error (the printer is out of paper)"},
      {"write EIO, offline", kDevice, 0, EIO, 0x08, -EIO, PrinterStatus::kTimeout,
       usb + "Input/output error (the printer is offline)"},
      {"write EIO, selected", kDevice, 0, EIO, 0x18, -EIO, PrinterStatus::kFault,
       usb + "Input/output error (the printer reports a fault)"},
      {"write EIO, not a printer", kFile, 0, EIO, kNoPrinter, -EIO, PrinterStatus::kFault,
       file + "Input/output error"},
      {"write EACCES", kFile, 0, EACCES, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Permission denied"},
      {"write EPERM", kFile, 0, EPERM, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Operation not permitted"},
      {"write EROFS", kFile, 0, EROFS, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied,
       file + "Read-only file system"},
      {"write EPIPE", kCommand, 0, EPIPE, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       command + "Broken pipe (the command stopped reading its input)"},
      {"write ENXIO", kDevice, 0, ENXIO, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       usb + "No such device or address"},
      {"write ENODEV", kDevice, 0, ENODEV, kNoPrinter, -EIO, PrinterStatus::kUnavailable,
       usb + "No such device"},
      {"write EFBIG", kFile, 0, EFBIG, kNoPrinter, -EIO, PrinterStatus::kIoError,
       file + "File too large"},
      {"write EDQUOT", kFile, 0, EDQUOT, kNoPrinter, -EIO, PrinterStatus::kIoError,
       file + "Disk quota exceeded"},
      {"write EINVAL", kFile, 0, EINVAL, kNoPrinter, -EIO, PrinterStatus::kIoError,
       file + "Invalid argument"},
      {"file stalls 5 s", kFile, 0, kStall, kNoPrinter, -EIO, PrinterStatus::kTimeout,
       file + "accepted nothing for 5 s"},
      {"device stalls 5 s", kDevice, 0, kStall, kNoPrinter, -EIO, PrinterStatus::kTimeout,
       usb + "accepted nothing for 5 s (is it switched on and online?)"},
      {"command stalls 5 s", kCommand, 0, kStall, kNoPrinter, -EIO, PrinterStatus::kTimeout,
       command + "accepted nothing for 5 s (the command stopped reading its input)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(c.target, [&](FakeSys& sys) {
      if (c.open_errno) sys.open_result = -c.open_errno;
      sys.probe_result = c.probe_result;
      sys.lp_status = c.lp_status;
      // Set from the path so that the /dev rows behave as devices. It also separates the advice
      // after a stall: a device is asked about being switched on, a plain file is not.
      sys.character_device = c.target.text.starts_with("/dev/");
      if (c.write_errno == kStall) {
        // Both halves are needed: writes that give EAGAIN make the printer wait, and the stalled
        // poll lets the clock run during that wait.
        sys.stalled = true;
        sys.on_write = [](std::string_view) { return -long{EAGAIN}; };
      } else if (c.write_errno) {
        // One failing write is enough. Were the printer to write again, the empty script would
        // accept everything and the second Send could not repeat the failure.
        sys.write_script = {-c.write_errno};
      }
    });
    EXPECT_EQ(ch->printer.Send("Velquora"), c.expected);
    if (c.write_errno == kStall) {
      // Exact, not just at least 5000: the waits must not run past the deadline.
      EXPECT_EQ(ch->sys->now, Millis{5000});
    }
    int calls = ch->sys->calls;
    EXPECT_EQ(ch->printer.Send("more"), c.expected);
    // The failure sticks: the second Send gives the same condition with no system call, not even a
    // look at the clock.
    EXPECT_EQ(ch->sys->calls, calls);
    ch->printer.Close();
    Ending ending = Finish(ch->printer);
    ASSERT_FALSE(ending.lines.empty());
    EXPECT_EQ(ending.lines.front(), c.line);
    // A path target must give just its failure line, with no second one from the close. For a
    // command, lines about its own end may follow, so only the first is checked.
    if (c.target.kind == PrinterTarget::Kind::kPath) {
      EXPECT_EQ(ending.lines.size(), 1u);
    }
  }
}

// When the spawn fails there is no child, so Finish must neither hold the stop signals nor wait;
// it only reports why the start failed.
TEST(PrinterFailures, CommandThatCannotStartIsUnavailable) {
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.spawn_result = -ENOENT; });
  EXPECT_EQ(ch->printer.Send("x"), PrinterStatus::kUnavailable);
  ch->printer.Close();
  Ending ending = Finish(ch->printer);
  EXPECT_EQ(ending.lines, std::vector<std::string>{"velquora: printer |lp -s: cannot be started: "
                                                   "No such file or directory"});
  EXPECT_TRUE(ch->sys->holds.empty());  // nothing to wait for
}

// A reader that has left is noticed before any byte is written into nothing.
TEST(PrinterFailures, ReaderGoneIsUnavailableWithoutWriting) {
  // POLLOUT is set as well, so looking for writability alone would miss the lost reader. The error
  // bit has to be tested before the write.
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.ready_revents = POLLOUT | POLLERR; });
  EXPECT_EQ(ch->printer.Send("x"), PrinterStatus::kUnavailable);
  EXPECT_EQ(ch->sys->writes, 0);
}

// An empty Send succeeds without an open, so a program that prints nothing never touches the
// device. The single entry in opens_created after "A" and "B" also shows that the channel stays
// open between sends.
TEST(PrinterWrites, NothingOpensBeforeTheFirstByte) {
  auto ch = MakeChannel(ParsePrinterSetting(nullptr));
  EXPECT_EQ(ch->printer.Send(""), PrinterStatus::kOk);
  EXPECT_TRUE(ch->sys->opens_created.empty());
  EXPECT_EQ(ch->printer.Send("A"), PrinterStatus::kOk);
  EXPECT_EQ(ch->printer.Send("B"), PrinterStatus::kOk);
  EXPECT_EQ(ch->sys->opens_created, std::vector<bool>{false});  // the device is never created
  EXPECT_EQ(ch->sys->written, "AB");
  EXPECT_TRUE(Finish(ch->printer).lines.empty());
}

TEST(PrinterWrites, PartialWritesInterruptionsAndWaitsLoseNothing) {
  // Traced on the 16 bytes: EINTR takes nothing, 3 takes "Dat", EAGAIN and 0 take nothing, 2 takes
  // "es", and the default then takes the other 11. Neither an interruption nor a zero result may
  // count as failure or as progress.
  auto ch = MakeChannel(kFile, [](FakeSys& sys) { sys.write_script = {-EINTR, 3, -EAGAIN, 0, 2}; });
  EXPECT_EQ(ch->printer.Send("Dates of birth\r\n"), PrinterStatus::kOk);
  EXPECT_EQ(ch->sys->written, "Dates of birth\r\n");
}

// The deadline counts time without progress, not the time of the whole send.
TEST(PrinterWrites, SlowProgressIsNoTimeout) {
  auto ch = MakeChannel(kFile, [](FakeSys& sys) {
    sys.stalled = true;
    // Takes one byte at about 4, 8 and 12 s. Each gap stays under the 5 s limit though the whole
    // send lasts over twice as long, so a deadline not renewed on progress would fail at the
    // second byte. `mutable` keeps `next` between calls.
    sys.on_write = [&sys, next = Millis{4000}](std::string_view) mutable {
      if (sys.now < next) return -long{EAGAIN};
      next += Millis{4000};
      return 1L;
    };
  });
  EXPECT_EQ(ch->printer.Send("abc"), PrinterStatus::kOk);
  EXPECT_EQ(ch->sys->written, "abc");
  EXPECT_GE(ch->sys->now, Millis{12000});
}

// A parallel port has no poll: it always looks writable. The wait must sleep
// rather than spin, and still time out.
TEST(PrinterWrites, AlwaysWritableDeviceStillTimesOutWithoutSpinning) {
  auto ch = MakeChannel(
      kFile, [](FakeSys& sys) { sys.on_write = [](std::string_view) { return -long{EAGAIN}; }; });
  EXPECT_EQ(ch->printer.Send("x"), PrinterStatus::kTimeout);
  EXPECT_GE(ch->sys->now, Millis{5000});
  // Fewer than 1000 tries in 5000 ms means an average pause of more than 5 ms between writes.
  EXPECT_LT(ch->sys->writes, 1000);
}

// Closing only closes: the command is neither waited for nor signalled.
TEST(PrinterClose, ClosingNeverWaits) {
  // With a child that never ends, any wait inside Close would show as a moved clock.
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.child_ends_at = FakeSys::kNever; });
  ASSERT_EQ(ch->printer.Send("line\r\n"), PrinterStatus::kOk);
  int calls = ch->sys->calls;
  ch->printer.Close();
  ch->printer.Close();
  // Covers both calls of Close: the second one must find nothing left to close.
  EXPECT_LE(ch->sys->calls, calls + 2);  // the extra read end, and the close
  EXPECT_EQ(ch->sys->now, Millis{0});
  EXPECT_TRUE(ch->sys->kills.empty());
}

// A file or device can report lost bytes only when it is closed (a network
// file system does): that is said at the end. An interrupted close is no
// loss, and a command's own end says how it went instead.
TEST(PrinterFinish, FailedCloseOfAFileIsSaid) {
  // Only a real error on a path gives a line. EINTR is left out, and the command row keeps silent
  // about its failed close because its clean exit status decides.
  struct Case {
    const char* name;
    PrinterTarget target;
    int close_result;
    std::vector<std::string> lines;
  } cases[] = {
      {"file, EIO",
       kFile,
       -EIO,
       {"velquora: printer /tmp/printer.txt: closing it failed: Input/output error"}},
      {"file, EINTR", kFile, -EINTR, {}},
      {"file, closed cleanly", kFile, 0, {}},
      {"command, EIO", kCommand, -EIO, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(c.target, [&](FakeSys& sys) {
      sys.close_result = c.close_result;
      sys.child_ends_at = Millis{100};
    });
    ASSERT_EQ(ch->printer.Send("line\r\n"), PrinterStatus::kOk);
    ch->printer.Close();
    EXPECT_EQ(Finish(ch->printer).lines, c.lines);
  }
}

// The line is built in a fixed order: exit status or signal, then the unread bytes, then the
// command's own words. One line of words follows on the same line, several begin below, and
// trailing newlines go. Words alone, with status 0 and nothing unread, are dropped, but unread
// bytes are reported even after a clean exit. In the cut row the stray byte 0xA9, the tail of a
// split UTF-8 character, is removed and "..." marks the cut.
TEST(PrinterFinish, CommandEndingIsReportedUnlessClean) {
  using Messages = PrinterSys::Messages;
  const std::string name = "velquora: printer |lp -s: ";
  struct Case {
    const char* name;
    int status;
    long unread;
    // What the command wrote on stderr, and whether more was cut. Kept as
    // plain fields: a Messages inside each row makes g++ 12 at -O3 warn of
    // its string as maybe uninitialized (-Wmaybe-uninitialized).
    const char* messages;
    bool cut;
    std::vector<std::string> lines;
  } cases[] = {
      {"clean", W_EXITCODE(0, 0), 0, "", false, {}},
      {"clean, its chatter dropped", W_EXITCODE(0, 0), 0, "request id is q-1\n", false, {}},
      {"exit 3", W_EXITCODE(3, 0), 0, "", false, {name + "exited with status 3"}},
      {"exit 1 with its reason",
       W_EXITCODE(1, 0),
       0,
       "lp: The printer or class does not exist.\n",
       false,
       {name + "exited with status 1: lp: The printer or class does not exist."}},
      {"reason of several lines",
       W_EXITCODE(2, 0),
       0,
       "first\nsecond\n\n",
       false,
       {name + "exited with status 2:\nfirst\nsecond"}},
      {"reason cut to its tail",
       W_EXITCODE(2, 0),
       0,
       "\xA9tail of it\n",
       true,
       {name + "exited with status 2: ...tail of it"}},
      {"signal", SIGSEGV, 0, "", false, {name + "was killed by signal 11 (SIGSEGV)"}},
      {"unread", W_EXITCODE(0, 0), 12, "", false, {name + "12 bytes were never read"}},
      {"both",
       W_EXITCODE(1, 0),
       5,
       "no queue\n",
       false,
       {name + "exited with status 1; 5 bytes were never read: no queue"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(kCommand, [&](FakeSys& sys) {
      sys.child_status = c.status;
      sys.unread = c.unread;
      sys.messages = Messages{c.messages, c.cut};
      sys.child_ends_at = Millis{100};
    });
    ASSERT_EQ(ch->printer.Send("line\r\n"), PrinterStatus::kOk);
    ch->printer.Close();
    Ending ending = Finish(ch->printer);
    EXPECT_EQ(ending.lines, c.lines);
    EXPECT_EQ(ending.signal, 0);
    // Held once and released once: a release left out would keep the stop signals held after the
    // printer is done.
    EXPECT_EQ(ch->sys->holds, (std::vector<bool>{true, false}));
    EXPECT_TRUE(ch->sys->kills.empty());
    int calls = ch->sys->calls;
    // Finish reports once. A second call gives no lines and makes no system call, so the reaped
    // child is not waited for again.
    EXPECT_TRUE(Finish(ch->printer).lines.empty());
    EXPECT_EQ(ch->sys->calls, calls);
  }
}

// A parent that ignored SIGCHLD would have the child reaped unseen: the
// status is then unknown, which is never taken for success.
TEST(PrinterFinish, StatusThatCannotBeHadIsNoSuccess) {
  // A failed wait must end the waiting at once and still give a line. With no knowledge of the
  // process left, no signal may be sent to its group either.
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.wait_error = ECHILD; });
  ASSERT_EQ(ch->printer.Send("line\r\n"), PrinterStatus::kOk);
  EXPECT_EQ(Finish(ch->printer).lines,
            std::vector<std::string>{
                "velquora: printer |lp -s: its exit status is unknown (No child processes)"});
  EXPECT_TRUE(ch->sys->kills.empty());
}

// The wait is said once, after a moment, and only when it lasts.
TEST(PrinterFinish, LongWaitIsSaidOnce) {
  const std::string note = "velquora: printer |lp -s: waiting for it to finish (Ctrl+C stops it)";
  // The rows at 499 and 501 ms enclose a threshold of half a second. The 30 s row compares the
  // whole list, so a note repeated during the wait would fail it.
  struct Case {
    Millis ends_at;
    std::vector<std::string> lines;
  } cases[] = {
      {Millis{499}, {}},
      {Millis{501}, {note}},
      {Millis{30000}, {note}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends_at.count());
    auto ch = MakeChannel(kCommand, [&](FakeSys& sys) { sys.child_ends_at = c.ends_at; });
    ASSERT_EQ(ch->printer.Send("x"), PrinterStatus::kOk);
    EXPECT_EQ(Finish(ch->printer).lines, c.lines);
    EXPECT_EQ(ch->sys->now, c.ends_at);  // woken by its end, not by a poll interval
  }
}

// A command that does not end: its whole group gets SIGTERM (with SIGCONT,
// should it be stopped) when the limit passes or a stop signal ends the wait,
// SIGKILL 2 s later if anything of it still runs, and the line says which.
TEST(PrinterFinish, StuckCommandIsStoppedWholeAndTheLineSaysHow) {
  const std::string name = "velquora: printer |lp -s: ";
  const std::vector<int> term = {SIGTERM, SIGCONT};
  const std::vector<int> term_kill = {SIGTERM, SIGCONT, SIGKILL};
  struct Case {
    const char* name;
    std::function<void(FakeSys&)> setup;
    std::vector<int> kills;
    Millis term_at;
    Millis end_at;
    std::string line;
    int signal;
  } cases[] = {
      {"runs past 60 s", [](FakeSys&) {}, term, Millis{60000}, Millis{60000},
       name + "still running after 60 s; stopped with SIGTERM", 0},
      {"shorter after a failure", [](FakeSys& sys) { sys.write_script = {-EPIPE}; }, term,
       Millis{5000}, Millis{5000}, name + "still running after 5 s; stopped with SIGTERM", 0},
      {"ignores SIGTERM", [](FakeSys& sys) { sys.obeys_sigterm = false; }, term_kill, Millis{60000},
       Millis{62000},
       name + "still running after 60 s; stopped with SIGKILL (SIGTERM had not ended it)", 0},
      {"a child of it ignores SIGTERM", [](FakeSys& sys) { sys.group_outlives_shell = true; },
       term_kill, Millis{60000}, Millis{62000},
       name + "still running after 60 s; stopped with SIGKILL (SIGTERM had not ended it)", 0},
      {"Ctrl+C",
       [](FakeSys& sys) {
         sys.stop_signals = {{Millis{3000}, SIGINT}};
       },
       term, Millis{3000}, Millis{3000}, name + "waiting ended by SIGINT; stopped with SIGTERM", 0},
      {"SIGTERM",
       [](FakeSys& sys) {
         sys.stop_signals = {{Millis{3000}, SIGTERM}};
       },
       term, Millis{3000}, Millis{3000}, name + "waiting ended by SIGTERM; stopped with SIGTERM",
       SIGTERM},
      {"SIGHUP",
       [](FakeSys& sys) {
         sys.stop_signals = {{Millis{100}, SIGHUP}};
       },
       term, Millis{100}, Millis{100}, name + "waiting ended by SIGHUP; stopped with SIGTERM",
       SIGHUP},
      {"second Ctrl+C does not wait for SIGTERM",
       [](FakeSys& sys) {
         sys.obeys_sigterm = false;
         sys.stop_signals = {{Millis{3000}, SIGINT}, {Millis{3500}, SIGINT}};
       },
       term_kill, Millis{3000}, Millis{3500},
       name + "waiting ended by SIGINT; stopped with SIGKILL (SIGTERM had not ended it)", 0},
      {"outlives SIGKILL",
       [](FakeSys& sys) {
         sys.obeys_sigterm = false;
         sys.group_survives_sigkill = true;
       },
       term_kill, Millis{60000}, Millis{63000},
       name +
           "still running after 60 s; stopped with SIGKILL (SIGTERM had not ended it); processes "
           "of its group 4242 still run",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(kCommand, [&](FakeSys& sys) {
      sys.child_ends_at = FakeSys::kNever;
      sys.unread = 0;
      // Runs after the common values, so a row can override them.
      c.setup(sys);
    });
    // The result is ignored on purpose: in the EPIPE row this send fails, and that failure is what
    // shortens the limit.
    ch->printer.Send("x");
    ch->printer.Close();
    Ending ending = Finish(ch->printer);
    ASSERT_FALSE(ending.lines.empty());
    // The last line, because a failed write or the note about waiting can come before it.
    EXPECT_EQ(ending.lines.back(), c.line);
    EXPECT_EQ(ending.signal, c.signal);
    EXPECT_EQ(ch->sys->kills, c.kills);
    ASSERT_FALSE(ch->sys->kill_times.empty());
    EXPECT_EQ(ch->sys->kill_times.front(), c.term_at);
    EXPECT_EQ(ch->sys->now, c.end_at);
    EXPECT_EQ(ch->sys->holds, (std::vector<bool>{true, false}));
  }
}

}  // namespace
}  // namespace velquora
