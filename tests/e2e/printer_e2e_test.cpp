// The printer through the real binary: each of its six failures provoked for
// real with the reason the user is told after the end, a file target that is
// appended to, never truncated, its character sets, and a printer command's
// end: its status and messages, and a stuck one stopped whole by Ctrl+C or
// by a fatal signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/process_probe.h"
#include "e2e/processes.h"
#include "e2e/tmux_session.h"
#include "support/wait_until.h"
#include "worked_example.h"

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
  const char* reason;  // on stderr, after "velquora: printer SETTING: "
};

// ctest's list and failures name the case, not its pointers' bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name << ": " << c.message;
}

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
    ASSERT_TRUE(
        support::WaitUntil([&] { return HasOpen(pid, terminal_.path); }, std::chrono::seconds(20)))
        << "the program never opened " << terminal_.path;
    close(terminal_.master);
    terminal_.master = -1;
  }

  // The printer setting and the command line for the case.
  void Arrange(std::string& setting, std::string& program) {
    program = ProgramUnderTest() + " 2>" + dir_.File("stderr");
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
      const OrdinaryUserRun user = AsOrdinaryUser(ProgramUnderTest(), dir_);
      if (!user.refusal.empty()) GTEST_SKIP() << user.refusal;
      program = user.prefix + user.program + " 2>" + dir_.File("stderr");
    } else if (name == "too_large") {
      // A file size limit of 0 blocks: the write fails with EFBIG.
      setting = dir_.File("limited");
      // No file may grow, so its stderr line goes to the terminal instead.
      program = "(ulimit -f 0; exec " + ProgramUnderTest() + ")";
      stderr_on_screen_ = true;
    }
  }

  TempDir dir_;
  bool stderr_on_screen_ = false;
  int keep_open_ = -1;
  StalledTerminal terminal_;
};

TEST_P(PrinterFailureTest, GivesItsMessageAndTheClosingSteps) {
  std::string setting, program;
  Arrange(setting, program);
  if (IsSkipped()) return;
  TmuxSession tty(program, {{"VELQUORA_PRINTER", setting}});
  AnswerDialogWithPrinter(tty);
  const auto printing = std::chrono::steady_clock::now();
  WhileItPrints(tty);
  ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system", std::chrono::seconds(30)));
  if (std::string(GetParam().name) == "stalled") {
    // 5 s without progress, and the report at once: closing the printer
    // comes after the screen, never before it.
    const auto waited = std::chrono::steady_clock::now() - printing;
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
    EXPECT_LT(waited, std::chrono::milliseconds(7000));
  }
  const std::string report = tty.Row(21);
  EXPECT_TRUE(std::regex_match(report, std::regex(std::string(GetParam().message) +
                                                  " in line [0-9]+ of module DRIVER at address "
                                                  "[0-9A-F]{4}:[0-9A-F]{4}")))
      << report;
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  const std::string line = "velquora: printer " + setting + ": " + GetParam().reason;
  if (stderr_on_screen_) {
    EXPECT_TRUE(tty.WaitForText(line));
  } else {
    EXPECT_EQ(ReadFile(dir_.File("stderr")), line + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    SixConditions, PrinterFailureTest,
    ::testing::Values(
        FailureCase{"missing", "Device unavailable",
                    "No such file or directory (a missing file is created, but not its folder)"},
        FailureCase{"stalled", "Device timeout", "accepted nothing for 5 s"},
        FailureCase{"full", "Out of paper", "No space left on device"},
        FailureCase{"hung_up", "Device fault", "Input/output error"},
        FailureCase{"refused", "Permission denied", "Permission denied"},
        FailureCase{"too_large", "Device I/O error", "File too large"}),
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

// Typed in UTF-8, the names are code-page-437 codes inside the program; a
// file gets their UTF-8 unless code page 437 is asked for. Ctrl+A is a
// character of the name and goes out as the control byte it is, either way.
TEST(PrinterE2eTest, NamesOutsideAsciiArePrintedInTheChosenCharacterSet) {
  struct Case {
    const char* name;
    const char* charset;  // nullptr: unset
    const char* name1;
    const char* name2;
  } cases[] = {
      {"unset: utf-8 for a file", nullptr, "Jos\xC3\xA9 M\xC3\xBCller", "\xC3\x85sa\x01"},
      {"utf-8", "utf-8", "Jos\xC3\xA9 M\xC3\xBCller", "\xC3\x85sa\x01"},
      {"cp437", "cp437", "Jos\x82 M\x81ller", "\x8Fsa\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.File("printer.txt");
    TmuxSession::Env env = {{"VELQUORA_PRINTER", file}};
    if (c.charset) env.emplace("VELQUORA_PRINTER_CHARSET", c.charset);
    TmuxSession tty(ProgramUnderTest(), env);
    AnswerDialogWithPrinter(tty, "Jos\xC3\xA9 M\xC3\xBCller", "\xC3\x85sa\x01");
    ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
    EXPECT_EQ(tty.Row(3), " . . . for Jos\xC3\xA9 M\xC3\xBCller and \xC3\x85sa\xE2\x98\xBA. . .");
    tty.TypeLine("n");
    EXPECT_EQ(tty.WaitForExit(), 0);
    EXPECT_EQ(ReadFile(file), PrintedReport(c.name1, c.name2));
  }
}

TEST(PrinterE2eTest, UnknownCharacterSetIsRefusedBeforeTheTerminalIsTouched) {
  TempDir dir;
  TmuxSession tty(ProgramUnderTest() + " 2>" + dir.File("stderr"),
                  {{"VELQUORA_PRINTER_CHARSET", "latin1"}});
  EXPECT_EQ(tty.WaitForExit(), 1);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  EXPECT_EQ(ReadFile(dir.File("stderr")),
            "velquora: VELQUORA_PRINTER_CHARSET is \"latin1\"; it can be cp437 or utf-8 (or unset: "
            "cp437 for a device, utf-8 otherwise)\n");
}

// With nothing set, the printer is /dev/lp0, which most machines lack, when
// no spooler has a default destination either (here: none is there): the
// user learns which printer was tried and what to set instead.
TEST(PrinterE2eTest, MissingDefaultDeviceIsNamedWithTheSettingToUse) {
  if (access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/lp0";
  TempDir dir;
  TmuxSession tty(ProgramUnderTest() + " 2>" + dir.File("stderr"),
                  {{"CUPS_SERVER", dir.File("no-spooler.sock")}});
  AnswerDialogWithPrinter(tty);
  ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system"));
  EXPECT_TRUE(
      std::regex_match(tty.Row(21), std::regex("Device unavailable in line [0-9]+ of module "
                                               "DRIVER at address [0-9A-F:]{9}")))
      << tty.Row(21);
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(ReadFile(dir.File("stderr")),
            "velquora: printer /dev/lp0: No such file or directory (set VELQUORA_PRINTER to a file "
            "or to |lp -s)\n");
}

// Started by a parent that ignores SIGCHLD (inherited across exec, it would
// have the kernel reap the command unseen) or not, the program learns how
// its printer command ended.
struct ParentCase {
  const char* name;
  const char* prefix;  // before the program on the command line
};
constexpr ParentCase kParents[] = {
    {"plain", ""},
    {"SIGCHLD ignored", "env --ignore-signal=CHLD "},
};

// The pass may end with the report or, when the command has gone before the
// last line was sent, with "Device unavailable": either way it ends.
int EndThePass(TmuxSession& tty) {
  const auto ended = [](const std::vector<std::string>& rows) {
    return HasRow(rows, "Want more (y/n) ?") || HasRow(rows, "Hit any key to return to system");
  };
  EXPECT_TRUE(tty.WaitFor(ended));
  if (!HasRow(tty.Rows(), "Want more (y/n) ?")) return PressKeysUntilExit(tty);
  tty.TypeLine("n");
  return tty.WaitForExit();
}

TEST(PrinterE2eTest, FailingCommandGivesItsStatusAndItsReason) {
  const std::string command = "sh -c 'echo reason >&2; exit 3'";
  for (const ParentCase& parent : kParents) {
    SCOPED_TRACE(parent.name);
    TempDir dir;
    TmuxSession tty(parent.prefix + ProgramUnderTest() + " 2>" + dir.File("stderr"),
                    {{"VELQUORA_PRINTER", "|" + command}});
    AnswerDialogWithPrinter(tty);
    EXPECT_EQ(EndThePass(tty), 0);
    EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
    // It reads nothing: what went into the pipe before it ended is counted.
    const std::string said = ReadFile(dir.File("stderr"));
    EXPECT_TRUE(std::regex_search(
        said, std::regex("velquora: printer \\|sh -c 'echo reason >&2; exit 3': exited with "
                         "status 3(; [0-9]+ bytes? (was|were) never read)?: reason\n$")))
        << said;
  }
}

// A command that does not end keeps the program waiting, after the terminal
// has been restored (so Ctrl+C is the terminal's again), until Ctrl+C: then
// every process of it is gone within a second, and the user is told.
TEST(PrinterE2eTest, StuckCommandIsStoppedWholeByCtrlC) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  for (const ParentCase& parent : kParents) {
    SCOPED_TRACE(parent.name);
    TempDir dir;
    const std::string errors = dir.File("stderr");
    // The wrapper shell must outlive the Ctrl+C to record the exit status.
    TmuxSession tty(
        "trap : INT; " + std::string(parent.prefix) + ProgramUnderTest() + " 2>" + errors,
        {{"VELQUORA_PRINTER", "|sleep 300"}});
    AnswerDialogWithPrinter(tty);
    ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
    tty.TypeLine("n");
    support::WaitUntil([&] { return ReadFile(errors).find("waiting") != std::string::npos; },
                       std::chrono::seconds(10), milliseconds(20));
    ASSERT_EQ(ReadFile(errors),
              "velquora: printer |sleep 300: waiting for it to finish (Ctrl+C stops it)\n");
    const int pid = tty.ProgramPid();
    ASSERT_GT(pid, 0);
    const std::string terminal = "/proc/" + std::to_string(pid) + "/fd/0";
    EXPECT_EQ(RunCommand({"stty", "-g", "-F", terminal}).output, tty.SttyBefore() + "\n");
    ProcessInfo command;
    for (const ProcessInfo& process : Processes())
      if (process.parent == pid) command = process;
    ASSERT_GT(command.pid, 0) << "no printer command";
    EXPECT_EQ(command.group, command.pid);  // a process group of its own

    tty.Keys({"C-c"});
    const auto sent = steady_clock::now();
    support::WaitUntil([&] { return !GroupRuns(command.group); }, milliseconds(3000));
    EXPECT_LT(steady_clock::now() - sent, milliseconds(1000));
    EXPECT_FALSE(GroupRuns(command.group));
    EXPECT_EQ(tty.WaitForExit(), 0);
    EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
    EXPECT_TRUE(std::regex_search(
        ReadFile(errors),
        std::regex("\nvelquora: printer \\|sleep 300: waiting ended by SIGINT; stopped with "
                   "SIGTERM; [0-9]+ bytes were never read\n$")))
        << ReadFile(errors);
  }
}

}  // namespace
}  // namespace velquora::e2e

namespace velquora::e2e {
namespace {

// A fatal signal during the dialog or during the wait for the command at
// the end: the program dies of its signal, and the command's whole group
// with it, so that nothing of the printer is left under init.
TEST(PrinterE2eTest, FatalSignalStopsTheCommandsWholeGroup) {
  using std::chrono::milliseconds;
  using std::chrono::steady_clock;
  struct Case {
    const char* name;
    int signal;
    bool at_the_end;  // during the wait for the command, not the dialog
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false},           {"SIGHUP", SIGHUP, false},
      {"SIGQUIT", SIGQUIT, false},           {"SIGSEGV", SIGSEGV, false},
      {"SIGQUIT at the end", SIGQUIT, true}, {"SIGUSR1 at the end", SIGUSR1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string errors = dir.File("stderr");
    // A command with a child of its own: sh waits for sleep.
    TmuxSession tty("(ulimit -c 0; exec " + ProgramUnderTest() + " 2>" + errors + ")",
                    {{"VELQUORA_PRINTER", "|sleep 300; :"}});
    AnswerDialogWithPrinter(tty);
    ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
    if (c.at_the_end) {
      tty.TypeLine("n");
      support::WaitUntil([&] { return ReadFile(errors).find("waiting") != std::string::npos; },
                         std::chrono::seconds(10), milliseconds(20));
      ASSERT_NE(ReadFile(errors).find("waiting"), std::string::npos);
    }
    const int pid = tty.ProgramPid();
    ASSERT_GT(pid, 0);
    ProcessInfo command;
    for (const ProcessInfo& process : Processes())
      if (process.parent == pid) command = process;
    ASSERT_GT(command.pid, 0) << "no printer command";
    ASSERT_TRUE(GroupRuns(command.group));

    ASSERT_TRUE(tty.Signal(c.signal));
    EXPECT_EQ(tty.WaitForExit(), 128 + c.signal);
    support::WaitUntil([&] { return !GroupRuns(command.group); }, milliseconds(1000));
    EXPECT_FALSE(GroupRuns(command.group)) << "the printer command outlived the program";
    if (GroupRuns(command.group)) kill(-command.group, SIGKILL);  // leave nothing behind
    EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  }
}

// After a printer failure the cause goes to standard error once the terminal
// is restored. A standard error that cannot take it (a pipe whose reader has
// gone, a file at the size limit) loses the line, not the normal end: no
// SIGPIPE, no SIGXFSZ, status 0.
TEST(PrinterE2eTest, StandardErrorThatFailsAfterAPrinterFailureStillEndsNormally) {
  struct Case {
    const char* name;
    const char* program;  // %s: the binary, %d: a file of the temporary folder
    const char* file;     // what that file holds at the end
  };
  const Case cases[] = {
      // The wrapper records the status of the pipeline's end: the program's
      // own goes to a file.
      {"a pipe whose reader has gone", "{ %s 2>&1 >/dev/tty; echo $? >%d; } | true", "0\n"},
      // No file may grow, the status file neither: the wrapper's status is
      // the program's.
      {"a file at its size limit", "(ulimit -f 0; exec %s 2>%d)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string file = dir.File("status");
    std::string program = c.program;
    program.replace(program.find("%s"), 2, ProgramUnderTest());
    program.replace(program.find("%d"), 2, file);
    TmuxSession tty(program, {{"VELQUORA_PRINTER", "/dev/full"}});
    AnswerDialogWithPrinter(tty);
    ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system"));
    EXPECT_EQ(PressKeysUntilExit(tty), 0);
    EXPECT_EQ(ReadFile(file), c.file);
    EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  }
}

// What a printer command says on its standard error is shown, never obeyed:
// its escape sequences come back escaped.
TEST(PrinterE2eTest, CommandsOwnMessagesAreShownEscaped) {
  TempDir dir;
  TmuxSession tty(
      ProgramUnderTest() + " 2>" + dir.File("stderr"),
      {{"VELQUORA_PRINTER", R"(|printf '\033]2;X\007\033[2J\nsecond\177\n' >&2; exit 3)"}});
  AnswerDialogWithPrinter(tty);
  EXPECT_EQ(EndThePass(tty), 0);
  const std::string said = ReadFile(dir.File("stderr"));
  EXPECT_TRUE(std::regex_search(
      said, std::regex(R"(: exited with status 3(; [0-9]+ bytes? (was|were) never read)?:)"
                       "\n"
                       R"(\\033\]2;X\\a\\033\[2J)"
                       "\n"
                       R"(second\\x7f)"
                       "\n$")))
      << said;
}

}  // namespace
}  // namespace velquora::e2e
