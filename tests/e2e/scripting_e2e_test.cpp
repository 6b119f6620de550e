// The scripting commands through the real binary, without a terminal, each
// held against the dialog itself: compare's text and JSON against the
// printer file and the screen of the same pairs typed in tmux, every date the
// dialog refuses against compare's error, and the batch form's lines, status
// and memory on a million pairs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"

extern char** environ;

namespace velquora::e2e {
namespace {

// The address sanitizer keeps freed memory aside, shadows all of it and
// slows the first chunks: a peak or a time measured under it is no measure
// of the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

using Rows = std::vector<std::string>;

using Outcome = CommandRun;

Outcome RunProgram(const std::string& binary, const std::vector<std::string>& args,
                   const std::string& input_file, const std::string& output_file) {
  return RunCommand(binary, args, input_file, {}, output_file);
}

Outcome RunBinary(const std::vector<std::string>& args, const std::string& input_file = "/dev/null",
                  const std::string& output_file = "") {
  return RunProgram(ProgramUnderTest(), args, input_file, output_file);
}

// The printer file as compare prints it: line feeds for the printer's
// CR LF, and UTF-8 for the code-page-437 bytes of the names used here.
std::string AsCompareText(std::string printed) {
  const std::map<char, std::string> kGlyphs = {
      {'\x82', "\xc3\xa9"}, {'\x89', "\xc3\xab"}, {'\x94', "\xc3\xb6"}};
  std::string text;
  for (std::size_t k = 0; k < printed.size(); ++k) {
    if (printed[k] == '\r' && k + 1 < printed.size() && printed[k + 1] == '\n') continue;
    const auto glyph = kGlyphs.find(printed[k]);
    text += glyph == kGlyphs.end() ? std::string(1, printed[k]) : glyph->second;
  }
  return text;
}

// The digits after the label on a report row: "...is . . .  91 %" -> "91".
std::string ReportDigits(const std::string& row) {
  const std::size_t percent = row.rfind(" %");
  const std::size_t start = row.rfind(' ', percent - 1) + 1;
  return row.substr(start, percent - start);
}

// A JSON number field of compare's output, as its digits; the first one at
// or after `after`.
std::string JsonNumber(const std::string& json, const std::string& field,
                       const std::string& after = "") {
  const std::regex pattern("\"" + field + "\":([0-9.]+)");
  std::smatch match;
  const auto from = json.begin() + static_cast<long>(after.empty() ? 0 : json.find(after));
  if (!std::regex_search(from, json.end(), match, pattern)) return "?";
  return match[1];
}

class DialogTest : public ::testing::Test {
 protected:
  void Start() {
    session_ = std::make_unique<TmuxSession>(
        ProgramUnderTest(),
        TmuxSession::Env{{"VELQUORA_PRINTER", printer()}, {"VELQUORA_PRINTER_CHARSET", "cp437"}});
    PassTitle(*session_);
  }
  std::string printer() const { return dir_.File("printer.out"); }
  TmuxSession& tty() { return *session_; }

  TempDir dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(DialogTest, CompareTextAndJsonAreTheDialogsReport) {
  struct Case {
    std::string name1, date1, name2, date2;
  };
  const Case cases[] = {
      {"Ann", "9/15/43", "Bob", "12/31/1999"},
      {"Zo\xc3\xab", " 2 - 30 - 1943 ", "Jos\xc3\xa9", "2/29/2000"},
      {std::string(75, 'N'), "1/1/1753",
       "R\xc3\xb6"
       "da, \"Q\"",
       "12/31/47686"},
      {"", "7/4/1776", "Cy", "09-15-00"},
      // One item each, as the prompt takes it: a quoted date, blanks around it.
      {"Di", "\"9/15/43\"", "Ed", "  \" 12/31/1999  "},
  };
  Start();
  std::size_t printed_before = 0;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name1 + " and " + c.name2);
    if (k > 0) AnswerPrompt(tty(), "Want more (y/n) ?", "y");
    ASSERT_TRUE(tty().WaitForText("Name Number 1"));
    tty().TypeLine(c.name1);
    ASSERT_TRUE(tty().WaitForText("Name Number 2"));
    tty().TypeLine(c.name2);
    AnswerPrompt(tty(), "Date of birth, person number 1?", c.date1);
    AnswerPrompt(tty(), "Date of birth, person number 2?", c.date2);
    AnswerPrompt(tty(), "Want printer on (y/n) ?", "y");
    AnswerPrompt(tty(), "Everything ok above (y/n) ?", "y");
    ASSERT_TRUE(tty().WaitForText("Want more (y/n) ?"));
    const Rows report = tty().Rows();
    const std::string printed = ReadFile(printer());
    const std::string pass = printed.substr(printed_before);
    printed_before = printed.size();

    const Outcome text = RunBinary({"compare", c.name1, c.date1, c.name2, c.date2});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, AsCompareText(pass));

    const Outcome json = RunBinary({"compare", "--json", c.name1, c.date1, c.name2, c.date2});
    EXPECT_EQ(json.status, 0) << json.err;
    // The report's rows, wherever a long heading has pushed them.
    auto row_with = [&](const std::string& label) {
      for (const std::string& row : report) {
        if (row.starts_with(label)) return row;
      }
      return std::string();
    };
    EXPECT_EQ(JsonNumber(json.out, "percent", "physical"),
              ReportDigits(row_with("Biorhythm indicated physical")));
    EXPECT_EQ(JsonNumber(json.out, "percent", "emotional"),
              ReportDigits(row_with("Biorhythm indicated emotional")));
    EXPECT_EQ(JsonNumber(json.out, "percent", "intellectual"),
              ReportDigits(row_with("Biorhythm indicated intellectual")));
    EXPECT_EQ(JsonNumber(json.out, "average"), ReportDigits(row_with(" * * * Average")));
  }
}

// Every date the dialog asks for again is refused by compare, which says
// why: the calendar's own words for a year it cannot count, and the rule the
// checker applied where the dialog only says BAD DATE INPUT.
TEST_F(DialogTest, EveryDateTheDialogRefusesIsCompareError) {
  const std::string too_early = "The year 1753 is the earliest this system works.";
  const struct {
    std::string date, why;
  } refused[] = {
      {"13/1/50", "there is no month 13; dates are month first: did you mean 1/13/50?"},
      {"0/1/50", "there is no month 0"},
      {"1/32/50", "there is no day 32"},
      {"9.15.43", "'.' is neither a digit nor a date separator (/ or -)"},
      {"9/15", "too short for a date: 4 characters, at least 5 (mm/dd/yy)"},
      {"abcde", "'a' is neither a digit nor a date separator (/ or -)"},
      {"/9/15", "the month is missing"},
      {"9//15", "the day is missing"},
      {"1/1/-5", "a date has 3 fields (month/day/year), this one has 4"},
      {"9/15/43/1", "a date has 3 fields (month/day/year), this one has 4"},
      {"1/1/1700", too_early},
      {"1/1/100", too_early},
      {"1/1/50000", "The year 47686 is the latest this system works."},
      {"12/31/1752", too_early},
  };
  const std::string prompt = "Date of birth, person number 1?";
  Start();
  tty().TypeLine("Ann");
  tty().TypeLine("Bob");
  for (const auto& [date, why] : refused) {
    SCOPED_TRACE(date);
    AnswerPrompt(tty(), prompt, date);
    // The typed row, an empty row, the dialog's reason, the prompt again.
    std::string shown;
    ASSERT_TRUE(tty().WaitFor([&](const Rows& rows) {
      for (std::size_t k = 0; k + 3 < rows.size(); ++k) {
        if (rows[k] == prompt + " " + date && rows[k + 3] == prompt) {
          shown = rows[k + 2];
          return true;
        }
      }
      return false;
    }));
    EXPECT_EQ(shown, why.starts_with("The year") ? why : "* * * BAD DATE INPUT * * *");
    for (int person : {1, 2}) {
      const Outcome run = person == 1 ? RunBinary({"compare", "Ann", date, "Bob", "1/1/50"})
                                      : RunBinary({"compare", "Ann", "1/1/50", "Bob", date});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "velquora: date of birth " + std::to_string(person) + " '" + date +
                             "': " + why + "\n");
    }
  }
}

// A file of lines, written for the test.
std::string WriteLines(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(BatchE2eTest, GoodBadAndEmptyLines) {
  TempDir dir;
  const std::string input = WriteLines(dir, "pairs.tsv",
                                       "Ann\t9/15/43\tBob\t12/31/1999\n"
                                       "\n"
                                       "Cy\t13/1/50\tDi\t1/1/50\n"
                                       "Zo\xc3\xab\t1/1/2000\tJos\xc3\xa9\t2/29/2000\r\n"
                                       "three\tfields\tonly\n"
                                       "A\t1/1/1753\tB\t1/2/1753");  // no line feed at the end
  const Outcome tsv = RunBinary({"compare", "--batch"}, input);
  EXPECT_EQ(tsv.status, 1);
  EXPECT_EQ(tsv.out,
            "Ann\tBob\t91\t35\t87\t71\n"
            "Zo\xc3\xab\tJos\xc3\xa9\t13\t78\t57\t49.33\n"
            "A\tB\t91\t92\t93\t92\n");
  const std::string note =
      "date of birth 1 '9/15/43' is read as 1943-09-15; write the year in full (9/15/2043 or "
      "2043-09-15) to mean another century\n";
  // The two-digit year of line 1 is said; those of refused lines are not
  // counted, as their pairs were not compared.
  const std::string errors =
      "velquora: line 1: " + note +
      "velquora: line 3: date of birth 1 '13/1/50': there is no month 13; dates are month first: "
      "did you mean 1/13/50?\n"
      "velquora: line 5: 3 fields, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n";
  EXPECT_EQ(tsv.err, errors);

  const Outcome json = RunBinary({"compare", "--batch", "--json"}, input);
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, errors);
  const Outcome one = RunBinary({"compare", "--json", "Ann", "9/15/43", "Bob", "12/31/1999"});
  EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1), one.out);
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 3);

  const Outcome good = RunBinary({"compare", "--batch"},
                                 WriteLines(dir, "good.tsv", "Ann\t9/15/43\tBob\t12/31/1999\n\n"));
  EXPECT_EQ(good.status, 0);  // a note leaves the status as it is
  EXPECT_EQ(good.err, "velquora: line 1: " + note);
  const Outcome empty = RunBinary({"compare", "--batch"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

// A line far past any pair's length is reported under its own number and
// skipped as it arrives, never held whole; so is one at the very end. (The
// test writes the file in pieces: a child's peak counts its parent's, which
// it starts as, so the test itself must stay small.)
TEST(BatchE2eTest, OverlongLinesAreSkippedWithoutBeingKept) {
  TempDir dir;
  const std::string pair = "Ann\t9/15/43\tBob\t12/31/1999\n";
  const std::string path = dir.File("long.tsv");
  {
    std::ofstream input(path, std::ios::binary);
    input << pair;
    const std::string piece(1 << 20, 'x');
    for (int k = 0; k < 64; ++k)
      input << piece;
    input << "\n" << pair << std::string(5000, 'y');
  }
  const Outcome run = RunBinary({"compare", "--batch"}, path);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Ann\tBob\t91\t35\t87\t71\nAnn\tBob\t91\t35\t87\t71\n");
  EXPECT_EQ(run.err,
            "velquora: line 1: date of birth 1 '9/15/43' is read as 1943-09-15; write the year in "
            "full (9/15/2043 or 2043-09-15) to mean another century\n"
            "velquora: line 2: longer than 4096 bytes\n"
            "velquora: line 4: longer than 4096 bytes\n"
            "velquora: 1 more date with a two-digit year was read in the 1900s\n");
  if (!kAddressSanitizer) {
    EXPECT_LT(run.peak_kib, 16 * 1024) << "peak " << run.peak_kib << " KiB for a 64 MiB line";
  }
}

// Pairs fed through a pipe one at a time get their answers as they come,
// before the input ends.
TEST(BatchE2eTest, AnswersEachPairAsItArrives) {
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe2(to_child, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(from_child, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  const std::string binary = ProgramUnderTest();
  char compare[] = "compare", batch[] = "--batch";
  char* argv[] = {const_cast<char*>(binary.c_str()), compare, batch, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);
  auto answer = [&](const std::string& line) {
    EXPECT_EQ(write(to_child[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::string got;
    pollfd ready{from_child[0], POLLIN, 0};
    while (got.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
      char bytes[256];
      const ssize_t n = read(from_child[0], bytes, sizeof bytes);
      if (n <= 0) break;
      got.append(bytes, static_cast<std::size_t>(n));
    }
    return got;
  };
  EXPECT_EQ(answer("Ann\t9/15/43\tBob\t12/31/1999\n"), "Ann\tBob\t91\t35\t87\t71\n");
  EXPECT_EQ(answer("Cy\t1/1/1753\tDi\t1/2/1753\n"), "Cy\tDi\t91\t92\t93\t92\n");
  close(to_child[1]);
  int status = -1;
  waitpid(pid, &status, 0);
  close(from_child[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A million pairs stream through in order with flat memory: the peak
// resident set stays far below the size of the output (some 400 MB of JSON).
// Under the address sanitizer only the order is checked, on a quarter of the
// pairs, which keeps the run well inside the test's time limit on a loaded
// machine.
TEST(BatchE2eTest, AMillionLinesUnder100MiB) {
  constexpr int kPairs = kAddressSanitizer ? 250000 : 1000000;
  TempDir dir;
  const std::string path = dir.File("million.tsv");
  {
    std::ofstream pairs(path, std::ios::binary);
    for (int k = 0; k < kPairs; ++k) {
      pairs << "P" << k % 97 << "\t" << 1 + k % 12 << "/" << 1 + k % 28 << "/" << 1753 + k % 300
            << "\tQ\t" << 1 + k % 7 << "-" << 1 + k % 31 << "-" << k % 100 << "\n";
    }
  }
  const Outcome run = RunBinary({"compare", "--batch", "--json"}, path);
  ASSERT_EQ(run.status, 0) << run.err.substr(0, 500);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), kPairs);
  // In order: the last line is the last pair's.
  const std::string last_line = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_TRUE(
      last_line.starts_with("{\"names\":[\"P" + std::to_string((kPairs - 1) % 97) + "\",\"Q\"]"))
      << last_line;
  RecordProperty("peak_kib", std::to_string(run.peak_kib));
  if (!kAddressSanitizer) {
    EXPECT_LT(run.peak_kib, 100 * 1024) << "peak " << run.peak_kib << " KiB";
  }
}

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%m/%d/%Y", &utc);
  return text;
}

// Runs a bash script with the binary in $V, under a time limit; its status,
// outputs and how long it took.
struct ShellOutcome {
  Outcome outcome;
  double seconds = 0;
};

ShellOutcome RunScript(const std::string& script) {
  const auto start = std::chrono::steady_clock::now();
  const std::string binary = ProgramUnderTest();
  ShellOutcome shell;
  shell.outcome = RunProgram("/bin/bash", {"-c", "V='" + binary + "'; " + script}, "/dev/null", "");
  shell.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return shell;
}

// Output that fails stops the batch at once: with SIGPIPE ignored, into a
// reader that has gone, and into a full device, on endless input. Each says
// why once and ends with status 1, within a second (the sanitizers make the
// first chunks slower).
TEST(BatchE2eTest, StopsAtTheFirstFailedWrite) {
  constexpr double kPromptly = kAddressSanitizer ? 3.0 : 1.0;
  const std::string endless = "yes \"$(printf 'A\\t1/1/1950\\tB\\t1/1/1960')\" 2>/dev/null | ";
  struct Case {
    std::string script, reason;
  };
  const Case cases[] = {
      {"trap '' PIPE; " + endless +
           "timeout 20 \"$V\" compare --batch 2>err | head -1 >/dev/null;"
           " s=${PIPESTATUS[1]}; cat err >&2; exit $s",
       "velquora: cannot write to standard output: Broken pipe\n"},
      {endless + "timeout 20 \"$V\" compare --batch >/dev/full; exit ${PIPESTATUS[1]}",
       "velquora: cannot write to standard output: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    const ShellOutcome run = RunScript("cd '" + dir.File("") + "'; " + c.script);
    EXPECT_EQ(run.outcome.status, 1);
    EXPECT_EQ(run.outcome.err, c.reason);
    EXPECT_LT(run.seconds, kPromptly);
  }
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory needs more
// Under an address-space limit the batch still answers: its workers are
// made with small stacks, and a worker that cannot be made is done without.
TEST(BatchE2eTest, AnswersUnderAnAddressSpaceLimit) {
  for (const std::string limit : {"70000", "30000"}) {
    SCOPED_TRACE(limit);
    const ShellOutcome run =
        RunScript("ulimit -v " + limit +
                  "; for k in $(seq 2000); do printf 'Ann\\t9/15/43\\tBob\\t12/31/1999\\n'; done |"
                  " \"$V\" compare --batch | uniq -c");
    EXPECT_EQ(run.outcome.status, 0) << run.outcome.err;
    EXPECT_EQ(run.outcome.out, "   2000 Ann\tBob\t91\t35\t87\t71\n");
  }
}
#endif

// A thread that cannot be made is done without: under a limit of one
// process (no thread at all) and of three (two threads where more were
// asked for), for a user the limit binds (root is exempt from it), the batch
// writes what it writes without a limit, in the same order, the skipped
// lines' errors among them, over more chunks than are ever in flight. (The
// leak checker needs a thread of its own at the end: it is left out there.)
TEST(BatchE2eTest, AnswersTheSameWhenThreadsCannotBeMade) {
  TempDir dir;
  const OrdinaryUserRun user = AsOrdinaryUser(ProgramUnderTest(), dir);
  if (!user.refusal.empty()) GTEST_SKIP() << user.refusal;
  const std::string bound =
      "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " + user.prefix;
  const std::string here = "cd '" + dir.File("") + "'; ";
  const ShellOutcome unlimited = RunScript(
      here +
      "awk 'BEGIN { for (k = 1; k <= 60000; ++k) {"
      " printf \"P%d\\t9/15/43\\tQ\\t12/31/1999\\n\", k; if (k % 997 == 0) print \"bad\" } }' >in;"
      " \"$V\" compare --batch <in >unlimited.out 2>unlimited.err; echo $?; wc -l <unlimited.err");
  // 60 skipped lines, the first two-digit year and the count of the others.
  ASSERT_EQ(unlimited.outcome.out, "1\n62\n") << unlimited.outcome.err;
  for (const std::string processes : {"1", "3"}) {
    SCOPED_TRACE(processes);
    const ShellOutcome limited =
        RunScript(here + bound + "prlimit --nproc=" + processes + " '" + user.program +
                  "' compare --batch <in >out 2>err; echo $?;"
                  " cmp unlimited.out out && cmp unlimited.err err");
    EXPECT_EQ(limited.outcome.status, 0) << limited.outcome.out << limited.outcome.err;
    EXPECT_EQ(limited.outcome.out, "1\n");
  }
}

// Descriptors that another program left non-blocking are waited on: the
// batch's input and output and the chart's output all get through whole,
// through pipes that are slow at the other end.
TEST(ScriptingE2eTest, NonBlockingInputAndOutputAreWaitedOn) {
  const std::string non_blocking =
      "python3 -c 'import fcntl, os, sys\n"
      "for fd in (0, 1):\n"
      "    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
      "os.execv(sys.argv[1], sys.argv[1:])' \"$V\" ";
  const ShellOutcome batch = RunScript(
      "for k in $(seq 50000); do printf 'Ann\\t9/15/43\\tBob\\t12/31/1999\\n'; done |"
      " (sleep 0.2; cat) | " +
      non_blocking + "compare --batch | (sleep 0.2; wc -l)");
  EXPECT_EQ(batch.outcome.status, 0) << batch.outcome.err;
  EXPECT_EQ(batch.outcome.out, "50000\n");
  const ShellOutcome chart =
      RunScript("cat /dev/null | " + non_blocking +
                "chart A 1/1/1970 --from 1/1/2000 --days 20000 | (sleep 0.2; wc -l)");
  EXPECT_EQ(chart.outcome.status, 0) << chart.outcome.err;
  EXPECT_EQ(chart.outcome.out, "20009\n");  // the heading's 5 lines, the rows, the footing's 4
}

// What standard output shows of a name is its glyphs: control bytes typed
// raw, and the glyphs that stand for them, never reach the terminal as
// controls, in compare's text or the batch TSV; JSON keeps its escapes.
TEST(ScriptingE2eTest, NamesOnStandardOutputHoldNoControlBytes) {
  const std::string hostile_names[] = {
      "\x1b]2;X\x1b\\", "\xe2\x86\x90]2;X\xe2\x86\x90\\",  // ESC raw, and its glyph
      "A\x7f\x01\x1b[2J", "\xe2\x8c\x82\xe2\x98\xba"};     // DEL, ^A, and their glyphs
  auto no_controls = [](const std::string& text, bool del_allowed = false) {
    return std::none_of(text.begin(), text.end(), [del_allowed](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && c != '\n' && c != '\t') || (byte == 0x7f && !del_allowed);
    });
  };
  TempDir dir;
  const std::string batch_file = dir.File("pairs.tsv");
  {
    std::ofstream pairs(batch_file, std::ios::binary);
    for (const std::string& name : hostile_names)
      pairs << name << "\t1/1/1950\t" << name << "\t1/1/1960\n";
  }
  const Outcome tsv = RunBinary({"compare", "--batch"}, batch_file);
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  EXPECT_EQ(std::count(tsv.out.begin(), tsv.out.end(), '\n'), 4);
  EXPECT_TRUE(no_controls(tsv.out)) << tsv.out;
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\t')), "\xe2\x86\x90]2;X\xe2\x86\x90\\");
  for (const std::string& name : hostile_names) {
    SCOPED_TRACE(name);
    const Outcome text = RunBinary({"compare", name, "1/1/1950", "B", "1/1/1960"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(no_controls(text.out)) << text.out;
    const Outcome json = RunBinary({"compare", "--json", name, "1/1/1950", "B", "1/1/1960"});
    EXPECT_EQ(json.status, 0) << json.err;
    // JSON escapes what it must; a DEL, which it need not, stays as given.
    EXPECT_TRUE(no_controls(json.out, true)) << json.out;
  }
  const Outcome json =
      RunBinary({"compare", "--json", hostile_names[1], "1/1/1950", "B", "1/1/1960"});
  EXPECT_NE(json.out.find("\"names\":[\"\\u001b]2;X\\u001b\\\\\",\"B\"]"), std::string::npos)
      << json.out;
}

TEST(ChartE2eTest, HeaderAgreesWithCompareAndRowsFollowFromTheFirstDay) {
  const Outcome chart = RunBinary(
      {"chart", "Ann", "9/15/43", "Bob", "12/31/1999", "--from", "2/27/2000", "--days", "4"});
  ASSERT_EQ(chart.status, 0) << chart.err;
  const Outcome json = RunBinary({"compare", "--json", "Ann", "9/15/43", "Bob", "12/31/1999"});
  const std::string percents = "Compatibility: physical " +
                               JsonNumber(json.out, "percent", "physical") + "%, emotional " +
                               JsonNumber(json.out, "percent", "emotional") + "%, intellectual " +
                               JsonNumber(json.out, "percent", "intellectual") + "%, average " +
                               JsonNumber(json.out, "average") + "%\n";
  EXPECT_NE(chart.out.find("\n" + percents), std::string::npos) << chart.out;
  // The days after the marker row: across a leap day.
  std::vector<std::string> dates;
  for (std::size_t at = chart.out.find("+\n") + 2; at < chart.out.size();) {
    dates.push_back(chart.out.substr(at, 10));
    at = chart.out.find('\n', at) + 1;
  }
  EXPECT_EQ(dates,
            (std::vector<std::string>{"02/27/2000", "02/28/2000", "02/29/2000", "03/01/2000"}));
  for (char c : chart.out)
    EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << int{c};

  // Without --from the chart starts today, the local date (TZ=UTC here).
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string today = Today();
    const Outcome now = RunBinary({"chart", "--days=1", "Ann", "9/15/43"});
    ASSERT_EQ(now.status, 0) << now.err;
    if (Today() != today) continue;  // midnight passed meanwhile
    EXPECT_NE(now.out.find("\n" + today + " "), std::string::npos) << now.out;
    break;
  }
}

// The rows of charts at the calendar's far end, from the last four-digit
// year across the step into 10000 to 12/31/47686, at 40 and 80 columns:
// within the width, dates one a day in one column, and every mark on the
// axis that the marker row draws. The first person is born on the first
// day shown, so that the marks can be placed by hand: all three share the
// zero cell that day, and the emotional cycle stands on +100% a quarter of
// its 28 days later and on -100% three quarters later.
TEST(ChartE2eTest, RowsFromTheYear9999To47686StandOnTheAxisWithinTheWidth) {
  struct Case {
    std::string from;
    std::vector<std::string> first_dates;  // of the first rows, in turn
    std::string last_date;
  };
  const Case cases[] = {
      {"1/1/9999", {"01/01/9999", "01/02/9999"}, "01/22/9999"},
      {"12/20/9999", {"12/20/9999", "12/21/9999"}, "01/10/10000"},
      {"12/10/47686", {"12/10/47686", "12/11/47686"}, "12/31/47686"},
  };
  constexpr int kDays = 22;
  for (const Case& c : cases) {
    for (const int width : {40, 80}) {
      SCOPED_TRACE(c.from + " at " + std::to_string(width));
      const Outcome chart =
          RunBinary({"chart", "--from", c.from, "--days", std::to_string(kDays), "--width",
                     std::to_string(width), "A", c.from, "B", "1/1/1970"});
      ASSERT_EQ(chart.status, 0) << chart.err;
      std::vector<std::string> lines;
      for (std::size_t at = 0; at < chart.out.size();) {
        const std::size_t end = chart.out.find('\n', at);
        lines.push_back(chart.out.substr(at, end - at));
        at = end + 1;
      }
      // The rows follow the heading's marker row; under them, more than 20,
      // the same marker row again.
      const auto marker_row = std::ranges::find_if(
          lines, [](const std::string& line) { return line.find("+-") != std::string::npos; });
      ASSERT_GT(lines.end() - marker_row, kDays + 1);
      const std::string markers = *marker_row;
      const std::vector<std::string> rows(marker_row + 1, marker_row + 1 + kDays);
      EXPECT_EQ(marker_row[kDays + 1], markers);
      std::vector<std::size_t> plus;
      for (std::size_t k = 0; k < markers.size(); ++k) {
        if (markers[k] == '+') plus.push_back(k);
      }
      ASSERT_EQ(plus.size(), 5u) << markers;
      const std::size_t low = plus[0], zero = plus[2], high = plus[4];
      EXPECT_LE(markers.size(), static_cast<std::size_t>(width));
      // The date column: the widest date and a blank.
      EXPECT_EQ(low, c.last_date.size() + 1) << markers;
      for (const std::string& row : rows) {
        EXPECT_LE(row.size(), static_cast<std::size_t>(width)) << row;
        EXPECT_EQ(row.find_first_of("PEIpei*|", 0), row.find_first_not_of(' ', low)) << row;
        EXPECT_LE(row.size(), high + 1) << row;
        EXPECT_TRUE(row[zero] != ' ') << row;  // the zero line, or a mark on it
      }
      auto date_of = [](const std::string& row) { return row.substr(0, row.find(' ')); };
      for (std::size_t k = 0; k < c.first_dates.size(); ++k)
        EXPECT_EQ(date_of(rows[k]), c.first_dates[k]) << rows[k];
      EXPECT_EQ(date_of(rows.back()), c.last_date);
      EXPECT_EQ(rows[0].find_first_of("PEI*"), zero) << rows[0];
      EXPECT_EQ(rows[0][zero], '*') << rows[0];
      // At 40 columns the physical cycle, near its top too, may share the
      // cell; the emotional one stands nowhere else.
      auto emotional_only_at = [](const std::string& row, std::size_t cell) {
        const std::size_t letter = row.find('E');
        return (row[cell] == 'E' || row[cell] == '*') &&
               (letter == std::string::npos || letter == cell);
      };
      EXPECT_TRUE(emotional_only_at(rows[7], high)) << rows[7];
      EXPECT_TRUE(emotional_only_at(rows[21], low)) << rows[21];
    }
  }
}

TEST(ScriptingE2eTest, UsageErrorsHelpAndRefusals) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // "" when standard output must hold the help
  };
  auto try_help = [](const std::string& command) {
    return "Try 'velquora " + command + " --help' for more information.\n";
  };
  const Case cases[] = {
      {{"compare", "Ann"},
       2,
       "velquora: compare: expected NAME1 DATE1 NAME2 DATE2, got 1 argument(s)\n" +
           try_help("compare")},
      {{"compare", "--bogus", "A", "1/1/1", "B", "1/1/1"},
       2,
       "velquora: compare: unrecognized option '--bogus'\n" + try_help("compare")},
      {{"chart", "A", "1/1/50", "--width", "300"},
       2,
       "velquora: chart: option '--width' takes a whole number from 40 to 200, not '300'\n" +
           try_help("chart")},
      {{"chart", "A", "1/1/50", "--from", "1/1/1700"},
       1,
       "velquora: --from date '1/1/1700': The year 1753 is the earliest this system works.\n"},
      {{"compare", "A\xe2\x98\x83", "1/1/50", "B", "1/1/50"},
       1,
       "velquora: name 1 'A\xe2\x98\x83': code page 437 has no '\xe2\x98\x83' (U+2603)\n"},
      {{"compare", "--help"}, 0, ""},
      {{"chart", "-h"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Outcome run = RunBinary(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.err.empty()) {
      EXPECT_TRUE(run.out.starts_with("Usage: velquora " + c.args[0])) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
    }
  }
  const Outcome help = RunBinary({"--help"});
  for (const char* form : {"velquora compare [--json] NAME1 DATE1 NAME2 DATE2",
                           "velquora compare --batch [--json]", "velquora chart [--from DATE]"}) {
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  }
  // Output that cannot be written is a failure, not a silent success.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compare", "Ann", "9/15/1943", "Bob", "12/31/1999"},
        std::vector<std::string>{"chart", "Ann", "9/15/1943"}}) {
    const Outcome full = RunBinary(args, "/dev/null", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "velquora: cannot write to standard output: No space left on device\n");
  }
}

}  // namespace
}  // namespace velquora::e2e
