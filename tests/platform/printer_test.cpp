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

namespace velquora {

// Failures name the condition rather than dump the enum's bytes.
void PrintTo(PrinterStatus status, std::ostream* os) {
  *os << (status == PrinterStatus::kOk ? "ok" : PrinterMessage(status));
}

namespace {

constexpr int kFd = 7;
constexpr pid_t kPid = 4242;

// Scripted system calls on a fake clock. Polling with a timeout on a stalled
// channel lets the clock run; a call cap stops a loop that never ends.
class FakeSys : public PrinterSys {
 public:
  int open_result = kFd;
  int probe_result = -EIO;  // the second open that asks a port for its status
  int spawn_result = 0;
  int lp_status = -ENOTTY;  // not a parallel printer
  int ready_revents = POLLOUT;
  bool stalled = false;
  std::deque<long> write_script;                   // used first, then on_write
  std::function<long(std::string_view)> on_write;  // default: takes everything
  std::deque<bool> child_done;                     // answers to WaitChild, then "done"
  int child_status = 0;
  bool exits_on_sigterm = true;
  long unread = 0;

  std::string written;
  std::vector<bool> opens_created;
  std::vector<int> kills;
  int writes = 0;
  int calls = 0;
  Millis now{0};

  int Open(const std::string&, bool create) override {
    Count();
    opens_created.push_back(create);
    return opens_created.size() == 1 ? open_result : probe_result;
  }
  int Spawn(const std::string&, Child& child) override {
    Count();
    if (spawn_result < 0) return spawn_result;
    child = {kPid, kFd};
    return 0;
  }
  long Write(int, std::string_view bytes) override {
    Count();
    ++writes;
    long n = static_cast<long>(bytes.size());
    if (!write_script.empty()) {
      n = write_script.front();
      write_script.pop_front();
    } else if (on_write) {
      n = on_write(bytes);
    }
    if (n > 0) written.append(bytes.substr(0, static_cast<size_t>(n)));
    return n;
  }
  int Poll(int, Millis timeout) override {
    Count();
    if (timeout.count() == 0) return stalled ? 0 : ready_revents;
    if (!stalled) return ready_revents;
    now += timeout;
    return 0;
  }
  int LpStatus(int) override { return Count(), lp_status; }
  int ReopenForReading(int) override { return Count(), kFd + 1; }
  long UnreadBytes(int) override { return Count(), unread; }
  int Close(int) override { return Count(), 0; }
  int WaitChild(pid_t pid, bool, ChildExit& exit) override {
    Count();
    EXPECT_EQ(pid, kPid);
    exit.done = child_done.empty() ? true : child_done.front();
    if (!child_done.empty()) child_done.pop_front();
    if (exit.done) exit.status = child_status;
    return 0;
  }
  int Kill(pid_t, int signal) override {
    Count();
    kills.push_back(signal);
    if (signal == SIGKILL || (signal == SIGTERM && exits_on_sigterm)) {
      child_done.clear();
      child_status = signal;
    }
    return 0;
  }
  Millis Now() override { return Count(), now; }
  void Sleep(Millis duration) override {
    Count();
    now += duration;
  }

 private:
  void Count() {
    if (++calls == 200000) {
      ADD_FAILURE() << "the printer loops without end";
      now = Millis{1LL << 40};
    }
  }
};

struct Channel {
  FakeSys* sys;
  ChannelPrinter printer;
};

std::unique_ptr<Channel> MakeChannel(PrinterTarget target, std::function<void(FakeSys&)> setup = {},
                                     PrinterTimeouts timeouts = {}) {
  auto sys = std::make_unique<FakeSys>();
  FakeSys* raw = sys.get();
  if (setup) setup(*raw);
  return std::unique_ptr<Channel>(
      new Channel{raw, ChannelPrinter(std::move(target), std::move(sys), timeouts)});
}

const PrinterTarget kFile{PrinterTarget::Kind::kPath, "/tmp/printer.txt", true};
const PrinterTarget kCommand{PrinterTarget::Kind::kCommand, "lp -s", false};

TEST(PrinterSetting, ChoosesDeviceFileOrCommand) {
  struct Case {
    const char* setting;
    PrinterTarget::Kind kind;
    const char* text;
    bool may_create;
  } cases[] = {
      {nullptr, PrinterTarget::Kind::kPath, "/dev/lp0", false},
      {"", PrinterTarget::Kind::kPath, "/dev/lp0", false},
      {"/var/tmp/out.prn", PrinterTarget::Kind::kPath, "/var/tmp/out.prn", true},
      {"|lp -s -d q", PrinterTarget::Kind::kCommand, "lp -s -d q", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    PrinterTarget target = ParsePrinterSetting(c.setting);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.text, c.text);
    EXPECT_EQ(target.may_create, c.may_create);
  }
}

// Each failure, at the open or at a write, and the condition it becomes. A
// failed channel then answers the same without touching the system again.
TEST(PrinterFailures, MapEachErrnoAndTheStallToItsCondition) {
  constexpr int kNoPrinter = -ENOTTY;
  constexpr long kStall = -1;  // the write never makes progress
  struct Case {
    const char* name;
    int open_errno;
    long write_errno;
    int lp_status;
    int probe_result;
    PrinterStatus expected;
  } cases[] = {
      {"open EACCES", EACCES, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"open EPERM", EPERM, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"open EROFS", EROFS, 0, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"open ENOSPC", ENOSPC, 0, kNoPrinter, -EIO, PrinterStatus::kOutOfPaper},
      {"open ENOENT", ENOENT, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"open ENODEV", ENODEV, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"open ENXIO", ENXIO, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"open EBUSY", EBUSY, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"open EISDIR", EISDIR, 0, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"open EIO, port says paper out", EIO, 0, 0x30, kFd + 2, PrinterStatus::kOutOfPaper},
      {"open EIO, port offline", EIO, 0, 0x08, kFd + 2, PrinterStatus::kTimeout},
      {"open EIO, port selected", EIO, 0, 0x18, kFd + 2, PrinterStatus::kFault},
      {"open EIO, cannot ask", EIO, 0, kNoPrinter, -EIO, PrinterStatus::kFault},
      {"open EIO, not a printer", EIO, 0, kNoPrinter, kFd + 2, PrinterStatus::kFault},
      {"write ENOSPC", 0, ENOSPC, kNoPrinter, -EIO, PrinterStatus::kOutOfPaper},
      {"write EIO, paper out", 0, EIO, 0x30, -EIO, PrinterStatus::kOutOfPaper},
      {"write EIO, offline", 0, EIO, 0x08, -EIO, PrinterStatus::kTimeout},
      {"write EIO, selected", 0, EIO, 0x18, -EIO, PrinterStatus::kFault},
      {"write EIO, not a printer", 0, EIO, kNoPrinter, -EIO, PrinterStatus::kFault},
      {"write EACCES", 0, EACCES, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"write EPERM", 0, EPERM, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"write EROFS", 0, EROFS, kNoPrinter, -EIO, PrinterStatus::kPermissionDenied},
      {"write EPIPE", 0, EPIPE, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"write ENXIO", 0, ENXIO, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"write ENODEV", 0, ENODEV, kNoPrinter, -EIO, PrinterStatus::kUnavailable},
      {"write EFBIG", 0, EFBIG, kNoPrinter, -EIO, PrinterStatus::kIoError},
      {"write EDQUOT", 0, EDQUOT, kNoPrinter, -EIO, PrinterStatus::kIoError},
      {"write EINVAL", 0, EINVAL, kNoPrinter, -EIO, PrinterStatus::kIoError},
      {"write stalls 5 s", 0, kStall, kNoPrinter, -EIO, PrinterStatus::kTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(kFile, [&](FakeSys& sys) {
      if (c.open_errno) sys.open_result = -c.open_errno;
      sys.probe_result = c.probe_result;
      sys.lp_status = c.lp_status;
      if (c.write_errno == kStall) {
        sys.stalled = true;
        sys.on_write = [](std::string_view) { return -long{EAGAIN}; };
      } else if (c.write_errno) {
        sys.write_script = {-c.write_errno};
      }
    });
    EXPECT_EQ(ch->printer.Send("Velquora"), c.expected);
    if (c.write_errno == kStall) {
      EXPECT_EQ(ch->sys->now, Millis{5000});
    }
    int calls = ch->sys->calls;
    EXPECT_EQ(ch->printer.Send("more"), c.expected);
    EXPECT_EQ(ch->sys->calls, calls);
  }
}

TEST(PrinterFailures, CommandThatCannotStartIsUnavailable) {
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.spawn_result = -ENOENT; });
  EXPECT_EQ(ch->printer.Send("x"), PrinterStatus::kUnavailable);
  EXPECT_EQ(ch->printer.Close(), "");
}

// A reader that has left is noticed before any byte is written into nothing.
TEST(PrinterFailures, ReaderGoneIsUnavailableWithoutWriting) {
  auto ch = MakeChannel(kCommand, [](FakeSys& sys) { sys.ready_revents = POLLOUT | POLLERR; });
  EXPECT_EQ(ch->printer.Send("x"), PrinterStatus::kUnavailable);
  EXPECT_EQ(ch->sys->writes, 0);
}

TEST(PrinterWrites, NothingOpensBeforeTheFirstByte) {
  auto ch = MakeChannel(ParsePrinterSetting(nullptr));
  EXPECT_EQ(ch->printer.Send(""), PrinterStatus::kOk);
  EXPECT_TRUE(ch->sys->opens_created.empty());
  EXPECT_EQ(ch->printer.Send("A"), PrinterStatus::kOk);
  EXPECT_EQ(ch->printer.Send("B"), PrinterStatus::kOk);
  EXPECT_EQ(ch->sys->opens_created, std::vector<bool>{false});  // the device is never created
  EXPECT_EQ(ch->sys->written, "AB");
}

TEST(PrinterWrites, PartialWritesInterruptionsAndWaitsLoseNothing) {
  auto ch = MakeChannel(kFile, [](FakeSys& sys) { sys.write_script = {-EINTR, 3, -EAGAIN, 0, 2}; });
  EXPECT_EQ(ch->printer.Send("Dates of birth\r\n"), PrinterStatus::kOk);
  EXPECT_EQ(ch->sys->written, "Dates of birth\r\n");
}

// The deadline counts time without progress, not the time of the whole send.
TEST(PrinterWrites, SlowProgressIsNoTimeout) {
  auto ch = MakeChannel(kFile, [](FakeSys& sys) {
    sys.stalled = true;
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
  EXPECT_LT(ch->sys->writes, 1000);
}

TEST(PrinterClose, CommandEndingIsReportedUnlessClean) {
  struct Case {
    const char* name;
    int status;
    long unread;
    const char* note;
  } cases[] = {
      {"clean", W_EXITCODE(0, 0), 0, ""},
      {"exit 3", W_EXITCODE(3, 0), 0, "velquora: printer command exited with status 3"},
      {"signal", SIGSEGV, 0, "velquora: printer command was killed by signal 11 (SIGSEGV)"},
      {"unread", W_EXITCODE(0, 0), 12, "velquora: printer command left 12 bytes unread"},
      {"both", W_EXITCODE(1, 0), 5,
       "velquora: printer command exited with status 1 and left 5 bytes unread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = MakeChannel(kCommand, [&](FakeSys& sys) {
      sys.child_status = c.status;
      sys.unread = c.unread;
      sys.child_done = {false, false};
    });
    ASSERT_EQ(ch->printer.Send("line\r\n"), PrinterStatus::kOk);
    EXPECT_EQ(ch->printer.Close(), c.note);
    int calls = ch->sys->calls;
    EXPECT_EQ(ch->printer.Close(), "");
    EXPECT_EQ(ch->sys->calls, calls);
  }
}

// A command that never ends must not hang the program's end; after a failure
// it gets less time, since it is likely stuck on the same condition.
TEST(PrinterClose, StuckCommandIsStoppedAfterItsLimit) {
  PrinterTimeouts timeouts;
  timeouts.command_finish = Millis{60000};
  timeouts.finish_after_failure = Millis{5000};
  struct Case {
    bool fail_first;
    bool exits_on_sigterm;
    Millis limit;
    std::vector<int> kills;
  } cases[] = {
      {false, true, Millis{60000}, {SIGTERM}},
      {true, true, Millis{5000}, {SIGTERM}},
      {false, false, Millis{60000}, {SIGTERM, SIGKILL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "failed first " << c.fail_first << ", obeys SIGTERM " << c.exits_on_sigterm);
    auto ch = MakeChannel(
        kCommand,
        [&](FakeSys& sys) {
          sys.child_done = std::deque<bool>(100000, false);
          sys.exits_on_sigterm = c.exits_on_sigterm;
          if (c.fail_first) sys.write_script = {-EPIPE};
        },
        timeouts);
    ch->printer.Send("x");
    EXPECT_EQ(ch->printer.Close(), "velquora: printer command did not finish and was stopped");
    EXPECT_EQ(ch->sys->kills, c.kills);
    EXPECT_GE(ch->sys->now, c.limit);
    EXPECT_LT(ch->sys->now, c.limit + Millis{1500});
  }
}

}  // namespace
}  // namespace velquora
