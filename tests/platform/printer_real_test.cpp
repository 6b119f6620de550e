// The printer channel on this machine's real files, devices, FIFOs and
// commands: the kernel's own errors must land on the right conditions.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "e2e/processes.h"
#include "platform/printer.h"
#include "platform/printer_status_print.h"
#include "support/wait_until.h"

namespace velquora {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a command may take to come to a known state on a loaded machine.
// Each wait ends once that state is there, so only a failure waits so long.
constexpr auto kChildLimit = std::chrono::seconds(30);

class RealPrinter : public testing::Test {
 protected:
  void SetUp() override {
    // The program ignores SIGPIPE; a departed reader must be an error, not a death.
    signal(SIGPIPE, SIG_IGN);
    char name[] = "/tmp/velquora-printer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Sends `bytes` until the channel fails or `limit` passes.
  static PrinterStatus SendUntilFailure(PrinterPort& printer, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    PrinterStatus status = PrinterStatus::kOk;
    while (status == PrinterStatus::kOk && Clock::now() < end) {
      status = printer.Send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
  }

  fs::path dir_;
};

std::unique_ptr<ChannelPrinter> Make(const std::string& setting, const char* charset = nullptr) {
  Result<std::unique_ptr<ChannelPrinter>> printer = MakePrinter(setting.c_str(), charset);
  if (!printer) {
    ADD_FAILURE() << printer.refusal().text;
    return nullptr;
  }
  return std::move(printer).value();
}

std::vector<std::string> FinishLines(ChannelPrinter& printer, int* signal = nullptr) {
  std::vector<std::string> lines;
  int asked = printer.Finish([&](const std::string& line) { lines.push_back(line); });
  if (signal) *signal = asked;
  return lines;
}

TEST_F(RealPrinter, TargetsThatCannotTakeBytes) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string setting;
    const char* message;
    const char* reason;
  } cases[] = {
      {Path("missing-dir/lp0"), "Device unavailable",
       "No such file or directory (a missing file is created, but not its folder)"},
      {"/dev/full", "Out of paper", "No space left on device"},
      {Path("fifo"), "Device unavailable", "No such device or address"},  // no reader
      // Gone before the write, or noticed by it.
      {"|exit 0", "Device unavailable", "Broken pipe (the command stopped reading its input)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    auto printer = Make(c.setting);
    // A command may still be starting: the failure must come within a few sends.
    PrinterStatus status = c.setting[0] == '|' ? SendUntilFailure(*printer, kChildLimit)
                                               : printer->Send("Velquora of A and B:\r\n");
    EXPECT_EQ(PrinterMessage(status), c.message);
    printer->Close();
    std::vector<std::string> lines = FinishLines(*printer);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "velquora: printer " + c.setting + ": " + c.reason);
  }
  EXPECT_FALSE(fs::exists(Path("missing-dir")));
}

// A missing device is reported as missing, and nothing is made in its place
// (root may create files in /dev).
TEST_F(RealPrinter, MissingDeviceIsNeverCreated) {
  const std::string device = "/dev/velquora-test-" + std::to_string(getpid());
  for (const std::string& setting : {device, "/tmp/../dev/./" + device.substr(5)}) {
    SCOPED_TRACE(setting);
    auto printer = Make(setting);
    EXPECT_EQ(PrinterMessage(printer->Send("Velquora of A and B:\r\n")), "Device unavailable");
    const std::vector<std::string> lines = FinishLines(*printer);
    const bool created = fs::exists(device);
    if (created) fs::remove(device);
    EXPECT_FALSE(created);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "velquora: printer " + setting +
                            ": No such file or directory (set VELQUORA_PRINTER to a file or to "
                            "|lp -s)");
  }
}

TEST_F(RealPrinter, FileIsCreatedAtTheFirstByteThenAppendedNeverTruncated) {
  mode_t old_mask = umask(027);
  std::string path = Path("printer.txt");
  auto printer = Make(path);
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(printer->Send("one\r\n"), PrinterStatus::kOk);
  EXPECT_TRUE(FinishLines(*printer).empty());
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  auto again = Make(path);
  ASSERT_EQ(again->Send("two"), PrinterStatus::kOk);
  ASSERT_EQ(again->Send("\r\n"), PrinterStatus::kOk);
  EXPECT_TRUE(FinishLines(*again).empty());
  EXPECT_EQ(Read(path), "one\r\ntwo\r\n");
}

TEST_F(RealPrinter, CommandReceivesExactlyTheBytes) {
  std::string out = Path("out.bin");
  std::string setting = "|cat > '" + out + "'";
  std::string bytes;
  for (int c = 0; c < 256; ++c)
    bytes.push_back(static_cast<char>(c));
  auto printer = Make(setting, "cp437");
  for (size_t at = 0; at < bytes.size(); at += 37)
    ASSERT_EQ(printer->Send(std::string_view(bytes).substr(at, 37)), PrinterStatus::kOk);
  // The end waits for the command, so the file is complete afterwards.
  printer->Close();
  EXPECT_TRUE(FinishLines(*printer).empty());
  EXPECT_EQ(Read(out), bytes);
  EXPECT_TRUE(FinishLines(*printer).empty());
}

TEST_F(RealPrinter, CommandEndingBadlyGivesOneLineAtTheEnd) {
  struct Case {
    const char* command;
    std::vector<std::string> lines;
  } cases[] = {
      {"|cat >/dev/null; exit 3",
       {"velquora: printer |cat >/dev/null; exit 3: exited with status 3"}},
      {"|cat >/dev/null; echo 'no such queue' >&2; exit 1",
       {"velquora: printer |cat >/dev/null; echo 'no such queue' >&2; exit 1: exited with status "
        "1: no such queue"}},
      {"|cat >/dev/null; kill -TERM $$",
       {"velquora: printer |cat >/dev/null; kill -TERM $$: was killed by signal 15 (SIGTERM)"}},
      // Its output never reaches the screen, nor what it says when all is well.
      {"|cat >/dev/null; echo fine >&2; [ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] || exit 4",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto printer = Make(c.command);
    ASSERT_EQ(printer->Send("line\r\n"), PrinterStatus::kOk);
    printer->Close();
    EXPECT_EQ(FinishLines(*printer), c.lines);
  }
}

// Whatever the program has ignored or blocked, the command starts with every
// signal at its default and none blocked, alone in a process group of its
// own, with nothing open but its three streams.
TEST_F(RealPrinter, CommandStartsWithDefaultSignalsInItsOwnGroup) {
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);
  std::string out = Path("child.txt");
  // Read in subshells, so that no redirection of the shell's own shows.
  auto printer = Make(
      "|s=$(grep -E '^(SigBlk|SigIgn)' /proc/$$/status; cut -d' ' -f1,5 /proc/$$/stat; "
      "readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); cat >/dev/null; echo \"$s\" >'" +
      out + "'");
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  printer->Close();
  EXPECT_TRUE(FinishLines(*printer).empty());
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  std::istringstream lines(Read(out));
  std::string blocked, ignored, pid, group, input, output, errors;
  std::getline(lines, blocked);
  std::getline(lines, ignored);
  lines >> pid >> group >> input >> output >> errors;
  EXPECT_EQ(blocked, "SigBlk:\t0000000000000000");
  // The C library keeps its own two internal signals (32 and 33) ignored in
  // every child it spawns; every signal a program can name is at its default.
  EXPECT_EQ(ignored.substr(0, 8), "SigIgn:\t");
  EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & ~0x180000000ull, 0u) << ignored;
  EXPECT_EQ(pid, group);
  EXPECT_NE(group, std::to_string(getpgrp()));
  EXPECT_EQ(input.rfind("pipe:[", 0), 0u) << input;
  EXPECT_EQ(output, "/dev/null");
  EXPECT_EQ(errors.rfind("pipe:[", 0), 0u) << errors;
  EXPECT_NE(errors, input);
}

// What a printer's line keeps of `bytes` bytes of "said on stderr" lines
// and "end": exactly their last 4 KiB, byte for byte, less the last line end.
std::string LastWordsOf(std::size_t bytes) {
  std::string said;
  while (said.size() < bytes)
    said += "said on stderr\n";
  said.resize(bytes);
  said += "end\n";
  return said.substr(said.size() - 4096, 4095);
}

// The command's standard error is drained as it comes, so a command that
// says much before it reads never blocks on it, even while the program is
// busy elsewhere; only the end of what it said is kept. (It starts talking
// only once the byte is in its pipe, so that it cannot have ended before.)
TEST_F(RealPrinter, CommandThatSaysMuchNeverBlocksAndItsLastWordsAreKept) {
  const std::string sent = Path("sent"), done = Path("done");
  const std::string command = "|while [ ! -e '" + sent +
                              "' ]; do sleep 0.01; done; yes 'said on stderr' | head -c 300000"
                              " >&2; echo end >&2; touch '" +
                              done + "'; exit 2";
  auto printer = Make(command);
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  std::ofstream(sent).put('1');
  EXPECT_TRUE(support::WaitUntil([&] { return fs::exists(done); }, kChildLimit))
      << "the command blocked on its standard error";
  std::vector<std::string> lines = FinishLines(*printer);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("velquora: printer " + command, 0), 0u) << lines[0];
  EXPECT_THAT(lines[0],
              testing::HasSubstr("exit 2: exited with status 2; 1 byte was never read:\n..."));
  EXPECT_TRUE(lines[0].ends_with(":\n..." + LastWordsOf(300000))) << lines[0];
}

// While the channel is left alone (the dialog waiting for a key), a command
// that says much is still drained, and what it said is held nowhere but in
// one page of pipe and the bytes kept: no file of it grows.
TEST_F(RealPrinter, CommandThatSaysMuchHoldsLittleMemory) {
  std::string done = Path("done"), pid_file = Path("pid");
  auto printer = Make("|echo $$ >'" + pid_file + "'; head -c 5000000 /dev/zero >&2; touch '" +
                      done + "'; cat >/dev/null");
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  ASSERT_TRUE(support::WaitUntil([&] { return fs::exists(done); }, std::chrono::seconds(10)))
      << "the command blocked on its standard error";
  const std::string errors =
      "/proc/" + Read(pid_file).substr(0, Read(pid_file).find('\n')) + "/fd/2";
  EXPECT_EQ(fs::read_symlink(errors).string().rfind("pipe:", 0), 0u) << fs::read_symlink(errors);
  const int pipe = open(errors.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  int unread = -1;
  EXPECT_EQ(fcntl(pipe, F_GETPIPE_SZ), 4096);
  EXPECT_EQ(ioctl(pipe, FIONREAD, &unread), 0);
  EXPECT_LE(unread, 4096);
  close(pipe);
  printer->Close();
  EXPECT_TRUE(FinishLines(*printer).empty());
}

// A process of the command that outlives it and goes on saying things
// holds up nothing at the end: its last words are taken, and once the
// program lets the pipe go, the process dies of SIGPIPE.
TEST_F(RealPrinter, WriterThatOutlivesTheCommandHoldsUpNothing) {
  std::string pid_file = Path("pid");
  // The command reads what it is sent before it ends, so that the send
  // never meets a pipe whose reader has gone (its background process reads
  // /dev/null).
  auto printer = Make("|echo $$ >'" + pid_file +
                      "'; { yes 'still said' >&2 & } ; head -c 1 >/dev/null; exit 3");
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  ASSERT_TRUE(support::WaitUntil([&] { return !Read(pid_file).empty(); }, std::chrono::seconds(5)));
  const pid_t group = std::atoi(Read(pid_file).c_str());
  const auto start = Clock::now();
  std::vector<std::string> lines = FinishLines(*printer);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], testing::HasSubstr("exited with status 3"));
  // The writer is cut off wherever it was, maybe within a line.
  EXPECT_THAT(lines[0], testing::HasSubstr("still said\nstill said"));
  EXPECT_LT(lines[0].size(), 4096u + 300u);
  printer.reset();
  EXPECT_TRUE(support::WaitUntil([&] { return !e2e::GroupRuns(group); }, std::chrono::seconds(5)));
  if (e2e::GroupRuns(group)) kill(-group, SIGKILL);  // leave nothing behind
}

// A command that does not end is stopped whole, its children too, and the
// line says how; one that shrugs off SIGTERM gets SIGKILL.
TEST_F(RealPrinter, StuckCommandIsStoppedWithEveryProcessOfIt) {
  struct Case {
    const char* setup;  // done before the command says it runs
    const char* how;
  } cases[] = {
      {"", "still running after 0.3 s; stopped with SIGTERM; 1 byte was never read"},
      {"trap '' TERM; ",
       "still running after 0.3 s; stopped with SIGKILL (SIGTERM had not ended it); 1 byte was "
       "never read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    std::string pid_file = Path("pid");
    std::string command =
        std::string("|") + c.setup + "echo $$ >'" + pid_file + "'; sleep 300 & sleep 300";
    PrinterTimeouts timeouts;
    timeouts.command_finish = std::chrono::milliseconds(300);
    timeouts.term_grace = std::chrono::milliseconds(300);
    ChannelPrinter printer(ParsePrinterSetting(command.c_str()), MakeRealPrinterSys(), timeouts);
    ASSERT_EQ(printer.Send("x"), PrinterStatus::kOk);
    ASSERT_TRUE(support::WaitUntil([&] { return !Read(pid_file).empty(); }, kChildLimit));
    pid_t group = std::atoi(Read(pid_file).c_str());
    ASSERT_GT(group, 0);
    auto start = Clock::now();
    std::vector<std::string> lines = FinishLines(printer);
    // Within the two limits, with room for a loaded machine; far from the 300 s.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string("velquora: printer ") + command + ": " + c.how);
    EXPECT_FALSE(e2e::GroupRuns(group));
    fs::remove(pid_file);
  }
}

// SIGINT or SIGTERM ends the wait at once; the signal is used up by it, and
// SIGTERM is handed back for the program to die of.
TEST_F(RealPrinter, StopSignalEndsTheWait) {
  struct Case {
    int signal;
    const char* name;
    int handed_back;
  } cases[] = {{SIGINT, "INT", 0}, {SIGTERM, "TERM", SIGTERM}};
  static std::atomic<int> delivered{0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Should the signal come early, it must not kill the test.
    struct sigaction count {
    }, old{};
    count.sa_handler = [](int) { ++delivered; };
    sigaction(c.signal, &count, &old);
    delivered = 0;
    // The signal comes 0.7 s after the wait begins, however long the
    // command took to start.
    const std::string waiting = (dir_ / (std::string("waiting-") + c.name)).string();
    const std::string command = "|while [ ! -e '" + waiting +
                                "' ]; do sleep 0.01; done; sleep 0.7;" + " kill -" + c.name +
                                " $PPID; sleep 300";
    auto printer = Make(command);
    ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
    const auto start = Clock::now();
    std::ofstream(waiting).put('1');
    int handed_back = -1;
    std::vector<std::string> lines = FinishLines(*printer, &handed_back);
    auto waited = Clock::now() - start;
    sigaction(c.signal, &old, nullptr);
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    EXPECT_LT(waited, std::chrono::seconds(10));  // not the 60 s limit
    EXPECT_EQ(handed_back, c.handed_back);
    EXPECT_EQ(delivered, 0);
    const std::string name = "velquora: printer " + command + ": ";
    EXPECT_EQ(lines,
              (std::vector<std::string>{name + "waiting for it to finish (Ctrl+C stops it)",
                                        name + "waiting ended by SIG" + c.name +
                                            "; stopped with SIGTERM; 1 byte was never read"}));
  }
}

// With SIGCHLD ignored the kernel reaps the command unseen; its status is
// then unknown, which must never read as success.
TEST_F(RealPrinter, UnknownStatusIsNoSuccess) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &old);
  auto printer = Make("|cat >/dev/null; exit 3");
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  printer->Close();
  std::vector<std::string> lines = FinishLines(*printer);
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"velquora: printer |cat >/dev/null; exit 3: its exit "
                                            "status is unknown (No child processes)"});
}

TEST_F(RealPrinter, CommandThatClosesItsInputIsUnavailable) {
  // The shell closes its input only once a first byte is in the pipe.
  const std::string sent = Path("sent");
  const std::string command =
      "|while [ ! -e '" + sent + "' ]; do sleep 0.01; done; exec 0<&-; sleep 1";
  auto printer = Make(command);
  ASSERT_EQ(printer->Send("x"), PrinterStatus::kOk);
  std::ofstream(sent).put('1');
  EXPECT_EQ(SendUntilFailure(*printer, kChildLimit), PrinterStatus::kUnavailable);
  std::vector<std::string> lines = FinishLines(*printer);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "velquora: printer " + command +
                          ": Broken pipe (the command stopped reading its input)");
  // Bytes that went into the pipe before the shell closed it were never read.
  EXPECT_TRUE(lines.back().ends_with(" was never read") ||
              lines.back().ends_with(" were never read"))
      << lines.back();
}

// What reached the target before a fault stays there.
TEST_F(RealPrinter, BytesSentBeforeTheReaderLeftArePrinted) {
  std::string out = Path("head.txt");
  std::string setting = "|head -c 5 > '" + out + "'";
  auto printer = Make(setting);
  ASSERT_EQ(printer->Send("hello"), PrinterStatus::kOk);
  EXPECT_EQ(SendUntilFailure(*printer, kChildLimit), PrinterStatus::kUnavailable);
  FinishLines(*printer);
  EXPECT_EQ(Read(out), "hello");
}

TEST_F(RealPrinter, ShellThatCannotStartIsUnavailable) {
  ChannelPrinter printer(ParsePrinterSetting("|cat"), MakeRealPrinterSys(Path("no-such-sh")));
  EXPECT_EQ(printer.Send("x"), PrinterStatus::kUnavailable);
  EXPECT_EQ(FinishLines(printer), std::vector<std::string>{"velquora: printer |cat: cannot be "
                                                           "started: No such file or directory"});
}

// The suite may run as root, who may write anything: the open is tried in a
// child that has become the unprivileged user nobody.
TEST_F(RealPrinter, TargetTheUserMayNotWriteIsPermissionDenied) {
  std::string path = Path("readonly.txt");
  std::ofstream(path) << "kept";
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(100);
    ChannelPrinter printer(ParsePrinterSetting(path.c_str()), MakeRealPrinterSys());
    _exit(static_cast<int>(printer.Send("x")));
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(PrinterStatus::kPermissionDenied));
  EXPECT_EQ(Read(path), "kept");
}

// The one test that waits the real 5 s: a reader that takes nothing more.
TEST_F(RealPrinter, FifoWhoseReaderStopsReadingTimesOut) {
  std::string fifo = Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto printer = Make(fifo);
  std::string page(1 << 20, 'p');
  auto start = Clock::now();
  EXPECT_EQ(PrinterMessage(printer->Send(page)), "Device timeout");
  auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  EXPECT_EQ(printer->Send("more"), PrinterStatus::kTimeout);
  EXPECT_EQ(FinishLines(*printer),
            std::vector<std::string>{"velquora: printer " + fifo + ": accepted nothing for 5 s"});
  // The bytes the pipe took are still there for the reader.
  char buffer[4096];
  EXPECT_GT(read(reader, buffer, sizeof buffer), 0);
  close(reader);
}

}  // namespace
}  // namespace velquora
