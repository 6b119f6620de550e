// Faults provoked for real around the running binary: the terminal going
// away, fatal signals, resizes, stop and continue, no terminal at all, a
// large paste, and hostile typed text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/process_probe.h"
#include "e2e/tmux_session.h"
#include "platform/proc_stat.h"
#include "support/wait_until.h"

namespace velquora::e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr const char* kBinary = VELQUORA_BINARY;
constexpr const char* kTooLate = "The year 47686 is the latest this system works.";

// What /proc says of a process: alive (not a zombie) and its CPU time.
struct ProcSample {
  bool alive = false;
  char state = 0;      // R, S, T (stopped), Z ...
  long cpu_ticks = 0;  // utime + stime
};

ProcSample Sample(int pid) {
  const std::optional<ProcStat> stat = ReadProcStat(pid);
  if (!stat) return {};
  return {stat->running(), stat->state, static_cast<long>(stat->cpu_ticks)};
}

// Samples the process until it is gone; the CPU it used from `before` on.
struct Ending {
  bool gone = false;
  milliseconds cpu{0};
};

Ending SampleUntilGone(int pid, const ProcSample& before, milliseconds limit) {
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  const auto deadline = steady_clock::now() + limit;
  ProcSample last = before;
  for (;;) {
    const ProcSample now = Sample(pid);
    if (!now.alive) break;
    last = now;
    if (steady_clock::now() > deadline) {
      return {false, milliseconds((last.cpu_ticks - before.cpu_ticks) * 1000 / ticks_per_second)};
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return {true, milliseconds((last.cpu_ticks - before.cpu_ticks) * 1000 / ticks_per_second)};
}

std::vector<std::string> TmuxArgs(TmuxSession& tty, std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux", "-S", tty.tmux_socket()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::string PaneTty(TmuxSession& tty) {
  std::string out = RunCommand(TmuxArgs(tty, {"display-message", "-p", "#{pane_tty}"})).output;
  while (!out.empty() && out.back() == '\n')
    out.pop_back();
  return out;
}

void ReachNamePrompt(TmuxSession& tty) {
  PassTitle(tty);
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1"));
}

// The terminal vanishing under the program is an end at once, never a loop
// on a dead descriptor.
TEST(FaultsE2eTest, TerminalGoneEndsAtOnceWithoutSpinning) {
  enum class Where { kTitle, kPrompt };
  enum class How { kKillServer, kHangUpSignal };
  struct Case {
    const char* name;
    Where where;
    How how;
  };
  const Case cases[] = {
      {"server killed at the title", Where::kTitle, How::kKillServer},
      {"server killed at a prompt", Where::kPrompt, How::kKillServer},
      {"SIGHUP at a prompt", Where::kPrompt, How::kHangUpSignal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tty(kBinary);
    if (c.where == Where::kTitle) {
      ASSERT_TRUE(tty.WaitForText("Hit any key to continue"));
    } else {
      ReachNamePrompt(tty);
      tty.Type("Ann");
      ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Ann"));
    }
    const int pid = tty.ProgramPid();
    ASSERT_GT(pid, 0);
    const ProcSample before = Sample(pid);
    ASSERT_TRUE(before.alive);
    if (c.how == How::kKillServer) {
      RunCommand(TmuxArgs(tty, {"kill-server"}));
    } else {
      ASSERT_TRUE(tty.Signal(SIGHUP));
    }
    const Ending ending = SampleUntilGone(pid, before, milliseconds(1000));
    EXPECT_TRUE(ending.gone) << "still running after 1 s";
    EXPECT_LE(ending.cpu.count(), 50) << "CPU used while going";
    if (c.how == How::kHangUpSignal) {
      EXPECT_EQ(tty.WaitForExit(), 128 + SIGHUP);
      EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
    }
  }
}

// Every signal whose default action ends a process, sent at a prompt in
// insert mode (the block cursor must be undone as well): the terminal is
// restored and the program dies of that signal.
struct NamedSignal {
  const char* name;
  int signal;
};

// ctest's list and failures name the signal, not the struct's bytes.
void PrintTo(const NamedSignal& named, std::ostream* os) {
  *os << "SIG" << named.name << " (" << named.signal << ")";
}

class FatalSignalTest : public ::testing::TestWithParam<NamedSignal> {};

TEST_P(FatalSignalTest, RestoresTheTerminalAndEndsByThatSignal) {
  const int sig = GetParam().signal;
  // No core files from the signals whose default dumps one.
  TmuxSession tty(std::string("(ulimit -c 0; exec ") + kBinary + ")");
  ReachNamePrompt(tty);
  tty.Type("Ann");
  tty.Keys({"IC"});
  tty.Type("e");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Anne"));
  ASSERT_TRUE(tty.Signal(sig));
  EXPECT_EQ(tty.WaitForExit(), 128 + sig);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  EXPECT_TRUE(tty.Cursor().visible);
  EXPECT_EQ(tty.Row(6), "Name Number 1 Anne");  // the last screen stays
}

INSTANTIATE_TEST_SUITE_P(
    EveryTerminatingSignal, FatalSignalTest,
    ::testing::Values(
        NamedSignal{"TERM", SIGTERM}, NamedSignal{"HUP", SIGHUP}, NamedSignal{"QUIT", SIGQUIT},
        NamedSignal{"USR1", SIGUSR1}, NamedSignal{"USR2", SIGUSR2}, NamedSignal{"ALRM", SIGALRM},
        NamedSignal{"VTALRM", SIGVTALRM}, NamedSignal{"PROF", SIGPROF},
        NamedSignal{"XCPU", SIGXCPU}, NamedSignal{"SYS", SIGSYS}, NamedSignal{"TRAP", SIGTRAP},
        NamedSignal{"PWR", SIGPWR}, NamedSignal{"STKFLT", SIGSTKFLT}, NamedSignal{"IO", SIGIO},
        NamedSignal{"SEGV", SIGSEGV}, NamedSignal{"BUS", SIGBUS}, NamedSignal{"FPE", SIGFPE},
        NamedSignal{"ILL", SIGILL}, NamedSignal{"ABRT", SIGABRT}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps a process stopped for as long as it lives.
class Stopped {
 public:
  explicit Stopped(int pid) : pid_(pid) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
  ~Stopped() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  bool ok() const { return stopped_; }

 private:
  int pid_;
  bool stopped_ = false;
};

// A terminal that stops reading (a hung emulator, a stalled ssh link: here
// the tmux server stopped) with its output full, the program blocked writing
// a frame: SIGTERM still ends it within a second, the settings restored.
TEST(FaultsE2eTest, SigtermEndsTheProgramWhileTheTerminalReadsNothing) {
  // The wrapper shell's own stderr away from the stalled terminal: its note
  // of the death ("Terminated") would wait there for ever.
  TmuxSession tty(std::string("exec 2>/dev/null; ") + kBinary);
  ReachNamePrompt(tty);
  const int pid = tty.ProgramPid();
  ASSERT_GT(pid, 0);
  const std::string pane = PaneTty(tty);
  ASSERT_FALSE(pane.empty());
  const Stopped server(tty.ServerPid());
  ASSERT_TRUE(server.ok());

  const int filler = open(pane.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  FillOutput(filler);
  close(filler);
  // A resize repaints the whole screen, which now waits in write. Where
  // /proc does not tell, one repaint has to do.
  const auto deadline = steady_clock::now() + milliseconds(2000);
  do {
    ASSERT_EQ(kill(pid, SIGWINCH), 0);
    std::this_thread::sleep_for(milliseconds(5));
  } while (!InWrite(pid).value_or(true) && steady_clock::now() < deadline);
  EXPECT_NE(InWrite(pid), false) << "the program does not wait in write";

  const ProcSample before = Sample(pid);
  ASSERT_TRUE(before.alive);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const Ending ending = SampleUntilGone(pid, before, milliseconds(1000));
  EXPECT_TRUE(ending.gone) << "still running 1 s after SIGTERM";
  // The wrapper's status and settings go to files: no need of the server.
  EXPECT_EQ(tty.WaitForExit(), 128 + SIGTERM);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
}

// While too small the program shows the size it needs and keeps reading
// keys; grown again it repaints whole, the typed line intact.
TEST(FaultsE2eTest, TooSmallTerminalShowsTheNoticeThenTheWholeScreen) {
  TmuxSession tty(kBinary);
  ReachNamePrompt(tty);
  tty.Type("Ann Sm");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Ann Sm"));
  tty.Resize(Row{20}, Col{60});
  ASSERT_TRUE(tty.WaitForText("velquora needs 80x24; this is 60x20"));  // the form that fits
  tty.Type("ith");
  tty.Resize(Row{25}, Col{80});
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Ann Smith"));
  const auto rows = tty.Rows();
  EXPECT_EQ(rows[2], "        Please enter the names of the two people whose");
  EXPECT_EQ(rows[3], "        biorhythms you want to compare. . .");
  for (const std::string& row : rows)
    EXPECT_EQ(row.find("velquora needs"), std::string::npos) << row;
  const CursorState cursor = tty.Cursor();
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.col, 24);
  tty.Enter();
  EXPECT_TRUE(tty.WaitForRow(8, "Name Number 2"));
}

TEST(FaultsE2eTest, ResizesWhileTypingKeepTheLine) {
  TmuxSession tty(kBinary);
  ReachNamePrompt(tty);
  const std::pair<int, int> sizes[] = {{100, 30}, {80, 24}, {79, 25}, {120, 40}, {80, 25}};
  std::string typed;
  for (const auto& [cols, rows] : sizes) {
    const std::string piece = std::to_string(cols) + "x" + std::to_string(rows) + " ";
    tty.Type(piece);
    typed += piece;
    tty.Resize(Row{rows}, Col{cols});
  }
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 " + typed.substr(0, typed.size() - 1)));
  EXPECT_EQ(tty.Row(3), "        Please enter the names of the two people whose");
  EXPECT_EQ(tty.Cursor().col, 15 + static_cast<int>(typed.size()));
}

// After a stop the shell has put the terminal back in cooked mode (here
// done by hand) and may have drawn over the screen.
TEST(FaultsE2eTest, StopAndContinueBringRawModeAndTheScreenBack) {
  TmuxSession tty(kBinary);
  ReachNamePrompt(tty);
  tty.Type("abc");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 abc"));
  const int pid = tty.ProgramPid();
  ASSERT_GT(pid, 0);
  const std::string pane = PaneTty(tty);
  ASSERT_FALSE(pane.empty());

  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  support::WaitUntil([&] { return Sample(pid).state == 'T'; }, milliseconds(2000));
  ASSERT_EQ(Sample(pid).state, 'T');
  ASSERT_EQ(RunCommand({"stty", "-F", pane, "sane"}).status, 0);
  RunCommand({"sh", "-c", "printf '\\033[H\\033[2Jshell output\\n' >" + pane});
  ASSERT_TRUE(tty.WaitForRow(1, "shell output"));
  ASSERT_EQ(kill(pid, SIGCONT), 0);

  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 abc"));
  EXPECT_EQ(tty.Row(3), "        Please enter the names of the two people whose");
  EXPECT_EQ(tty.Row(1), "");
  // Raw again: Home is a key, not echoed text, and the typed character
  // overwrites at the start of the line.
  tty.Keys({"Home"});
  tty.Type("Z");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Zbc"));
  // Ctrl+C is a key of the line editor (the break comes after the typed
  // text), not a SIGINT (which would break at the edit position).
  tty.Keys({"C-c"});
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Zbc*Break*"));
  ASSERT_TRUE(tty.WaitForRow(7, "Hit any key to return to system"));
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
}

TEST(FaultsE2eTest, WithoutATerminalOneLineOnStderrAndStatusOne) {
  struct Case {
    const char* name;
    std::string command;
  };
  const std::string binary = kBinary;
  const Case cases[] = {
      {"standard input from /dev/null", binary + " </dev/null 2>&1 >/dev/null"},
      {"standard input from a pipe", "echo 9/15/43 | " + binary + " 2>&1 >/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = steady_clock::now();
    const CommandResult result = RunCommand({"sh", "-c", c.command});
    EXPECT_LT(steady_clock::now() - start, milliseconds(1000));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "velquora: needs a terminal\n");
  }
}

TEST(FaultsE2eTest, StandardOutputNotATerminalIsRefusedToo) {
  TempDir dir;
  TmuxSession tty(std::string(kBinary) + " >" + dir.File("out") + " 2>" + dir.File("err"));
  EXPECT_EQ(tty.WaitForExit(), 1);
  EXPECT_EQ(ReadFile(dir.File("err")), "velquora: needs a terminal\n");
  EXPECT_EQ(ReadFile(dir.File("out")), "");
}

// 4 KiB of lines pasted into the first prompt: the first line is cut to 255
// characters and every later line answers the next prompt in order.
TEST(FaultsE2eTest, LargePasteAnswersThePromptsInOrder) {
  TempDir dir;
  const std::string printer = dir.File("printer");
  TmuxSession tty(kBinary, {{"VELQUORA_PRINTER", printer}});
  ReachNamePrompt(tty);
  const std::string first(300, 'A');
  std::string paste = first + "\nBob\n9/15/43\n12/31/1999\ny\ny\ny\n";
  int passes = 1;
  while (paste.size() < 4096) {
    paste += std::string(120, 'C') + "\nDan\n1/1/1900\n1/1/1901\nn\ny\ny\n";
    ++passes;
  }
  paste += "Eve\nDan\n9/15/43\n12/31/1999\nn\ny\nn\n";
  ++passes;
  ASSERT_GE(paste.size(), 4096u);
  const std::string buffer = dir.File("paste");
  std::ofstream(buffer, std::ios::binary) << paste;
  ASSERT_EQ(RunCommand(TmuxArgs(tty, {"load-buffer", buffer})).status, 0);
  // paste-buffer turns each line feed into CR, as terminals send a paste.
  ASSERT_EQ(RunCommand(TmuxArgs(tty, {"paste-buffer"})).status, 0);

  EXPECT_EQ(tty.WaitForExit(std::chrono::seconds(20)), 0) << passes << " passes";
  EXPECT_EQ(tty.Row(3), " . . . for Eve and Dan. . .");
  EXPECT_EQ(tty.Row(13), " * * * Average Compatibility is * * * 71 %");
  std::string printed;
  for (char c : ReadFile(printer)) {
    if (c != '\r' && c != '\n') printed += c;
  }
  EXPECT_NE(printed.find("Velquora of " + first.substr(0, 255) + " and Bob:"), std::string::npos)
      << printed.substr(0, 400);
  EXPECT_EQ(printed.find(first.substr(0, 256)), std::string::npos);
}

// Control codes are typed characters; invalid UTF-8, characters code page
// 437 lacks and unknown sequences put nothing in the line.
TEST(FaultsE2eTest, HostileTypedTextNeverReachesTheLineAsGarbage) {
  TmuxSession tty(kBinary);
  ReachNamePrompt(tty);
  // A, Ctrl+A, an invalid byte, the euro sign, a focus report, a lone
  // continuation byte, e acute, Ctrl+D.
  tty.Keys({"-H", "41", "01", "ff", "e2", "82", "ac", "1b", "5b", "49", "80", "c3", "a9", "04"});
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 A\u263a\u00e9\u2666"));
  EXPECT_EQ(tty.Cursor().col, 19);
  tty.Enter();
  ASSERT_TRUE(tty.WaitForRow(8, "Name Number 2"));
  tty.TypeLine("Bob");

  // Years the calendar cannot count are refused with its reason; a date of
  // 255 digits is a bad date; none of them hangs the program.
  const std::string forty_digits(40, '9');
  struct Case {
    std::string date;
    std::string answer;
  };
  const Case cases[] = {
      {"1/1/" + forty_digits, kTooLate},
      {std::string(255, '1'), "* * * BAD DATE INPUT * * *"},
      {"1/1/99999999", kTooLate},
      {"1/1/" + std::string(251, '7'), kTooLate},
  };
  const std::string prompt = "Date of birth, person number 1?";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.substr(0, 20));
    tty.TypeLine(c.date);
    // The echo ending in the date, an empty row, the answer, the prompt again.
    const std::string tail = c.date.substr(c.date.size() - 8);
    ASSERT_TRUE(tty.WaitFor([&](const std::vector<std::string>& rows) {
      int last = static_cast<int>(rows.size()) - 1;
      while (last > 0 && rows[last].empty())
        --last;
      return last >= 3 && rows[last] == prompt && rows[last - 1] == c.answer &&
             rows[last - 2].empty() && rows[last - 3].ends_with(tail);
    }));
  }
  tty.TypeLine("9/15/43");
  ASSERT_TRUE(tty.WaitForText("Date of birth, person number 2?"));
}

}  // namespace
}  // namespace velquora::e2e
