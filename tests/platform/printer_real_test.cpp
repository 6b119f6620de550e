// The printer channel on this machine's real files, devices, FIFOs and
// commands: the kernel's own errors must land on the right conditions.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/printer.h"

namespace velquora {

// Failures name the condition rather than dump the enum's bytes.
void PrintTo(PrinterStatus status, std::ostream* os) {
  *os << (status == PrinterStatus::kOk ? "ok" : PrinterMessage(status));
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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

TEST_F(RealPrinter, TargetsThatCannotTakeBytes) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string setting;
    const char* message;
  } cases[] = {
      {Path("missing-dir/lp0"), "Device unavailable"},
      {"/dev/full", "Out of paper"},
      {Path("fifo"), "Device unavailable"},  // no reader
      {"|exit 0", "Device unavailable"},     // gone before the write, or noticed by it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    auto printer = MakePrinter(c.setting.c_str());
    // A command may still be starting: the failure must come within a few sends.
    PrinterStatus status = c.setting[0] == '|' ? SendUntilFailure(*printer, std::chrono::seconds(5))
                                               : printer->Send("Velquora of A and B:\r\n");
    EXPECT_EQ(PrinterMessage(status), c.message);
    printer->Close();
  }
  EXPECT_FALSE(fs::exists(Path("missing-dir")));
}

TEST_F(RealPrinter, FileIsCreatedAtTheFirstByteThenAppendedNeverTruncated) {
  mode_t old_mask = umask(027);
  std::string path = Path("printer.txt");
  auto printer = MakePrinter(path.c_str());
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(printer->Send("one\r\n"), PrinterStatus::kOk);
  EXPECT_EQ(printer->Close(), "");
  umask(old_mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  auto again = MakePrinter(path.c_str());
  ASSERT_EQ(again->Send("two"), PrinterStatus::kOk);
  ASSERT_EQ(again->Send("\r\n"), PrinterStatus::kOk);
  EXPECT_EQ(again->Close(), "");
  EXPECT_EQ(Read(path), "one\r\ntwo\r\n");
}

TEST_F(RealPrinter, CommandReceivesExactlyTheBytes) {
  std::string out = Path("out.bin");
  std::string setting = "|cat > '" + out + "'";
  std::string bytes;
  for (int c = 0; c < 256; ++c)
    bytes.push_back(static_cast<char>(c));
  auto printer = MakePrinter(setting.c_str());
  for (size_t at = 0; at < bytes.size(); at += 37)
    ASSERT_EQ(printer->Send(std::string_view(bytes).substr(at, 37)), PrinterStatus::kOk);
  // Close waits for the command, so the file is complete afterwards.
  EXPECT_EQ(printer->Close(), "");
  EXPECT_EQ(Read(out), bytes);
  EXPECT_EQ(printer->Close(), "");
}

TEST_F(RealPrinter, CommandEndingBadlyGivesOneLineAtClose) {
  struct Case {
    const char* command;
    const char* note;
  } cases[] = {
      {"|cat >/dev/null; exit 3", "velquora: printer command exited with status 3"},
      {"|cat >/dev/null; kill -TERM $$",
       "velquora: printer command was killed by signal 15 (SIGTERM)"},
      // Its output never reaches the screen.
      {"|cat >/dev/null; [ \"$(readlink /proc/$$/fd/1)$(readlink /proc/$$/fd/2)\" = "
       "/dev/null/dev/null ] || exit 4",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto printer = MakePrinter(c.command);
    ASSERT_EQ(printer->Send("line\r\n"), PrinterStatus::kOk);
    EXPECT_EQ(printer->Close(), c.note);
  }
}

TEST_F(RealPrinter, CommandThatClosesItsInputIsUnavailable) {
  auto printer = MakePrinter("|exec 0<&-; sleep 1");
  bool some_sent = printer->Send("x") == PrinterStatus::kOk;
  EXPECT_EQ(SendUntilFailure(*printer, std::chrono::seconds(5)), PrinterStatus::kUnavailable);
  std::string note = printer->Close();
  // Bytes that went into the pipe before the shell closed it were never read.
  if (some_sent) {
    EXPECT_TRUE(note.ends_with(" bytes unread")) << note;
  }
}

// What reached the target before a fault stays there.
TEST_F(RealPrinter, BytesSentBeforeTheReaderLeftArePrinted) {
  std::string out = Path("head.txt");
  std::string setting = "|head -c 5 > '" + out + "'";
  auto printer = MakePrinter(setting.c_str());
  ASSERT_EQ(printer->Send("hello"), PrinterStatus::kOk);
  EXPECT_EQ(SendUntilFailure(*printer, std::chrono::seconds(5)), PrinterStatus::kUnavailable);
  printer->Close();
  EXPECT_EQ(Read(out), "hello");
}

TEST_F(RealPrinter, ShellThatCannotStartIsUnavailable) {
  ChannelPrinter printer(ParsePrinterSetting("|cat"), MakeRealPrinterSys(Path("no-such-sh")));
  EXPECT_EQ(printer.Send("x"), PrinterStatus::kUnavailable);
  EXPECT_EQ(printer.Close(), "");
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
  auto printer = MakePrinter(fifo.c_str());
  std::string page(1 << 20, 'p');
  auto start = Clock::now();
  EXPECT_EQ(PrinterMessage(printer->Send(page)), "Device timeout");
  auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  EXPECT_EQ(printer->Send("more"), PrinterStatus::kTimeout);
  EXPECT_EQ(printer->Close(), "");
  // The bytes the pipe took are still there for the reader.
  char buffer[4096];
  EXPECT_GT(read(reader, buffer, sizeof buffer), 0);
  close(reader);
}

}  // namespace
}  // namespace velquora
