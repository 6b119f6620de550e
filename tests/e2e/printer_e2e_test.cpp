// The printer through the real binary, each of its six failures provoked for
// real, and a file target that is appended to, never truncated.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/process_probe.h"
#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

// A FIFO whose reader holds it open but never reads, already full: every
// write to it stalls.
std::string StalledFifo(const TempDir& dir, int* keep_open) {
  const std::string path = dir.File("stalled.fifo");
  mkfifo(path.c_str(), 0666);
  *keep_open = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const std::string block(4096, 'x');
  while (write(*keep_open, block.data(), block.size()) > 0) {
  }
  return path;
}

// A terminal whose output is already full, so that the program's writes to
// it wait; the test hangs it up while they wait, and the write then fails
// with EIO, which a device gives when it faults.
struct StalledTerminal {
  std::string path;
  int master = -1;
  int slave = -1;
};
StalledTerminal FullTerminal() {
  StalledTerminal terminal;
  // Close-on-exec everywhere: a tmux server started later must not hold
  // these open.
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  grantpt(terminal.master);
  unlockpt(terminal.master);
  terminal.path = ptsname(terminal.master);
  terminal.slave = open(terminal.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  FillOutput(terminal.slave);
  return terminal;
}

struct FailureCase {
  const char* name;
  const char* message;
};

class PrinterFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void TearDown() override {
    for (int fd : {keep_open_, terminal_.master, terminal_.slave}) {
      if (fd >= 0) close(fd);
    }
  }

  // What the case does once the program is sending to the printer: the
  // hang-up comes once the program has the device open (its write to the
  // full terminal then waits, or fails at once, both with EIO).
  void WhileItPrints(TmuxSession& tty) {
    if (terminal_.master < 0) return;
    const int pid = tty.ProgramPid();
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HasOpen(pid, terminal_.path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(HasOpen(pid, terminal_.path)) << "the program never opened " << terminal_.path;
    close(terminal_.master);
    terminal_.master = -1;
  }

  // The printer setting and the command line for the case.
  void Arrange(std::string& setting, std::string& program) {
    program = ProgramUnderTest();
    const std::string name = GetParam().name;
    if (name == "missing") {
      setting = dir_.File("no/such/folder/printer");
    } else if (name == "stalled") {
      setting = StalledFifo(dir_, &keep_open_);
    } else if (name == "full") {
      setting = "/dev/full";
    } else if (name == "hung_up") {
      terminal_ = FullTerminal();
      setting = terminal_.path;
    } else if (name == "refused") {
      setting = dir_.File("read-only");
      std::ofstream(setting) << "";
      chmod(setting.c_str(), 0444);
      // Root may write anywhere: the refusal needs an ordinary user.
      if (geteuid() == 0) {
        const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        if (RunCommand({"sh", "-c", as_nobody + "test -x " + program}).status != 0) {
          GTEST_SKIP() << "an ordinary user cannot run " << program << " from this folder";
        }
        program = as_nobody + program;
      }
    } else if (name == "too_large") {
      // A file size limit of 0 blocks: the write fails with EFBIG.
      setting = dir_.File("limited");
      program = "(ulimit -f 0; exec " + program + ")";
    }
  }

  TempDir dir_;
  int keep_open_ = -1;
  StalledTerminal terminal_;
};

TEST_P(PrinterFailureTest, GivesItsMessageAndTheClosingSteps) {
  std::string setting, program;
  Arrange(setting, program);
  if (IsSkipped()) return;
  TmuxSession tty(program, {{"VELQUORA_PRINTER", setting}});
  AnswerDialogWithPrinter(tty);
  WhileItPrints(tty);
  ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system", std::chrono::seconds(30)));
  const std::string report = tty.Row(21);
  EXPECT_TRUE(std::regex_match(report, std::regex(std::string(GetParam().message) +
                                                  " in line [0-9]+ of module DRIVER at address "
                                                  "[0-9A-F]{4}:[0-9A-F]{4}")))
      << report;
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
}

INSTANTIATE_TEST_SUITE_P(SixConditions, PrinterFailureTest,
                         ::testing::Values(FailureCase{"missing", "Device unavailable"},
                                           FailureCase{"stalled", "Device timeout"},
                                           FailureCase{"full", "Out of paper"},
                                           FailureCase{"hung_up", "Device fault"},
                                           FailureCase{"refused", "Permission denied"},
                                           FailureCase{"too_large", "Device I/O error"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterE2eTest, AFileIsAppendedToAndNeverTruncated) {
  TempDir dir;
  const std::string file = dir.File("printer.txt");
  std::ofstream(file, std::ios::binary) << "an earlier job\r\n";
  TmuxSession tty(ProgramUnderTest(), {{"VELQUORA_PRINTER", file}});
  AnswerDialogWithPrinter(tty);
  ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
  tty.TypeLine("n");
  EXPECT_EQ(tty.WaitForExit(), 0);
  const std::string printed = ReadFile(file);
  EXPECT_EQ(printed.rfind("an earlier job\r\nVelquora of Ann and Bob:\r\n", 0), 0u) << printed;
  EXPECT_EQ(printed.substr(printed.size() - 8), "\r\n\r\n\r\n\r\n");
}

}  // namespace
}  // namespace velquora::e2e
