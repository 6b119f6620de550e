// The batch form of compare under what its users and their systems do to
// it: names that begin with # as a CSV writer leaves them, spreadsheet
// exports with a byte-order mark and a header each, a small address space,
// fatal signals at random moments, and both outputs sent to one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/tmux_session.h"

extern char** environ;

namespace velquora::e2e {
namespace {

// Runs a bash script with the binary in $V and the folder `dir` current.
CommandRun RunScript(const TempDir& dir, const std::string& script) {
  return RunCommand("/bin/bash",
                    {"-c", "V='" + ProgramUnderTest() + "'; cd '" + dir.path() + "'; " + script});
}

// Rows as Python's csv module writes them (minimal quoting): every third
// name begins with #, which it leaves bare, and comment lines between. Not
// one pair may be lost, in CSV or with the same rows divided by tabs.
TEST(BatchE2eTest, NamesThatBeginWithHashArePairs) {
  TempDir dir;
  const CommandRun written =
      RunScript(dir,
                "python3 - <<'END'\n"
                "import csv\n"
                "for name, tab in (('pairs.csv', ','), ('pairs.tsv', '\\t')):\n"
                "    with open(name, 'w', newline='') as out:\n"
                "        rows = csv.writer(out, delimiter=tab)\n"
                "        for k in range(3000):\n"
                "            if k % 500 == 0:\n"
                "                out.write('# exported from the club list\\n')\n"
                "            first = ('#%d fan' if k % 3 == 0 else 'P%d') % k\n"
                "            rows.writerow([first, '1/%d/1950' % (1 + k % 28),\n"
                "                           'Q, %d' % k, '1960-02-%02d' % (1 + k % 28)])\n"
                "END\n");
  ASSERT_EQ(written.status, 0) << written.err;
  for (const bool csv : {true, false}) {
    SCOPED_TRACE(csv ? "CSV" : "tabs, JSON out");
    const CommandRun run = RunVelquora({"compare", "--batch", csv ? "--csv" : "--json"},
                                       dir.File(csv ? "pairs.csv" : "pairs.tsv"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> results = Lines(run.out);
    ASSERT_EQ(results.size(), 3000u);
    for (std::size_t k = 0; k < results.size(); k += 3) {
      const std::string first = "#" + std::to_string(k) + " fan";
      EXPECT_TRUE(results[k].starts_with(csv ? first + ",\"Q, " + std::to_string(k) + "\","
                                             : "{\"names\":[\"" + first + "\",\"Q, "))
          << results[k];
    }
  }
}

// A spreadsheet's "CSV UTF-8" export: a byte-order mark, CR LF and a header
// line, in each of two files, as the manual's example reads them; and a mark
// at the start of standard input.
TEST(BatchE2eTest, SpreadsheetExportsEachWithAMarkAndAHeader) {
  TempDir dir;
  const std::string mark = "\xEF\xBB\xBF";
  Written(dir, "pairs.csv",
          mark + "name1,date1,name2,date2\r\n\"Doe, Jo\",1943-09-15,Bob,12/31/1999\r\n");
  Written(
      dir, "more.csv",
      mark + "# the second sheet\r\n\r\nname1,date1,name2,date2\r\nCy,1/1/1950,Di,1/1/1960\r\n");
  const CommandRun run = RunScript(dir, "\"$V\" compare --batch --csv --header pairs.csv more.csv");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "name1,name2,physical,emotional,intellectual,average\n"
            "\"Doe, Jo\",Bob,91,35,87,71\n"
            "Cy,Di,56,14,33,34.33\n");
  const CommandRun piped =
      RunVelquora({"compare", "--batch", "--csv"},
                  Written(dir, "piped.csv", mark + "Ann,9/15/1943,Bob,12/31/1999\r\n"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "Ann,Bob,91,35,87,71\n");
}

// With standard output and error on one file (a terminal, 2>&1), each error
// line stands among the results where its line stands; apart, each file
// gets its own lines in order.
TEST(BatchE2eTest, ErrorLinesStandInLineOrderOnOneFile) {
  TempDir dir;
  Written(dir, "pairs.tsv",
          "Ann\t9/15/1943\tBob\t12/31/1999\nCy\t13/1/1950\tDi\t1/1/1950\n"
          "Zo\xc3\xab\t1/1/2000\tJos\xc3\xa9\t2/29/2000\n");
  const std::string results =
      "Ann\tBob\t91\t35\t87\t71\nZo\xc3\xab\tJos\xc3\xa9\t13\t78\t57\t49.33\n";
  const std::string error =
      "velquora: line 2: date of birth 1 '13/1/1950': there is no month 13; dates are month "
      "first: did you mean 1/13/1950?\n";
  const CommandRun both = RunScript(dir, "\"$V\" compare --batch <pairs.tsv >both 2>&1; cat both");
  EXPECT_EQ(both.out,
            "Ann\tBob\t91\t35\t87\t71\n" + error + "Zo\xc3\xab\tJos\xc3\xa9\t13\t78\t57\t49.33\n");
  const CommandRun apart =
      RunScript(dir, "\"$V\" compare --batch <pairs.tsv 2>&1 >out | cat; cat out");
  EXPECT_EQ(apart.out, error + results);
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory needs more
// The JSON batch runs in the address space a tab-separated one runs in: the
// chunks in flight hold as much whatever the number of processors, and the
// results of each have their room from the start. Its lines are what they
// are without the limit.
TEST(BatchE2eTest, JsonRunsUnderTheAddressSpaceATabSeparatedBatchRunsIn) {
  TempDir dir;
  const CommandRun run = RunScript(
      dir,
      "awk 'BEGIN { for (k = 0; k < 100000; ++k) printf \"P%d\\t%d/%d/%d\\tQ\\t%d-%d-%d\\n\","
      " k, 1 + k % 12, 1 + k % 28, 1753 + k % 300, 1 + k % 7, 1 + k % 31, k % 100;"
      " print \"bad line\" }' >pairs.tsv;"
      " for form in --json ''; do"
      "  \"$V\" compare --batch $form <pairs.tsv >free.out 2>free.err; free=$?;"
      "  prlimit --as=25600000 \"$V\" compare --batch $form <pairs.tsv >bound.out 2>bound.err;"
      "  echo \"${form:-tabs} $free $? $(wc -l <bound.out)\";"
      "  cmp free.out bound.out && cmp free.err bound.err || exit 1;"
      " done");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "--json 1 1 100000\ntabs 1 1 100000\n");
}
#endif

// A batch being written, its standard output a file or a pipe, killed with
// `signal` a random time after its first result: it dies of that signal (or
// ends first), and what it wrote ends on a line end, its last line whole.
struct KilledRun {
  int status = -1;
  std::string out;
};

KilledRun KillWhileWriting(const std::string& input, const std::string& form, bool to_pipe,
                           const std::string& out_file, int signal,
                           std::chrono::microseconds wait) {
  int ends[2] = {-1, -1};
  if (to_pipe && pipe2(ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  if (to_pipe) {
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string binary = ProgramUnderTest();
  std::vector<std::string> words = {binary, "compare", "--batch"};
  if (!form.empty()) words.push_back(form);
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (to_pipe) close(ends[1]);
  KilledRun run;
  if (spawned != 0) return run;
  // Its first result, then the random moment; a pipe is not read meanwhile,
  // so that the batch waits in the middle of a write.
  char piece[1 << 16];
  if (to_pipe) {
    const ssize_t got = read(ends[0], piece, sizeof piece);
    if (got > 0) run.out.append(piece, static_cast<std::size_t>(got));
  } else {
    struct stat written {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((stat(out_file.c_str(), &written) != 0 || written.st_size == 0) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  std::this_thread::sleep_for(wait);
  kill(pid, signal);
  if (to_pipe) {
    for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) > 0;)
      run.out.append(piece, static_cast<std::size_t>(got));
    close(ends[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  if (!to_pipe) run.out = ReadFile(out_file);
  return run;
}

// Whether `line` is a whole result line of the form.
bool IsWholeResult(const std::string& line, const std::string& form) {
  if (form == "--json") return line.starts_with("{\"names\":[") && line.ends_with('}');
  return std::count(line.begin(), line.end(), '\t') == 5 &&
         line.find_last_not_of("0123456789.") == line.rfind('\t');
}

// Fifty batches killed at random moments by the fatal signals a user or a
// system sends (SIGQUIT too would leave a core file), JSON and tab-separated,
// into files and pipes: every one ends on a line end with its last line
// whole, and those killed died of their signal.
TEST(BatchE2eTest, FiftyKilledBatchesEachEndOnALineEnd) {
  TempDir dir;
  const CommandRun made = RunScript(
      dir,
      "awk 'BEGIN { for (k = 0; k < 1000000; ++k) printf \"P%d\\t%d/%d/%d\\tQ\\t%d-%d-%d\\n\","
      " k, 1 + k % 12, 1 + k % 28, 1753 + k % 300, 1 + k % 7, 1 + k % 31, k % 100 }' >pairs.tsv");
  ASSERT_EQ(made.status, 0) << made.err;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};
  std::mt19937 random(std::random_device{}());
  int killed = 0;
  for (int k = 0; k < 50; ++k) {
    const int signal = signals[k % std::size(signals)];
    const std::string form = k % 2 == 0 ? "--json" : "";
    const bool to_pipe = k % 4 < 2;
    const auto wait = std::chrono::microseconds(random() % 30000);
    SCOPED_TRACE("run " + std::to_string(k) + ": " + strsignal(signal) + ", " +
                 (form.empty() ? "tabs" : "JSON") + (to_pipe ? " into a pipe" : " into a file") +
                 " after " + std::to_string(wait.count()) + " us");
    const KilledRun run =
        KillWhileWriting(dir.File("pairs.tsv"), form, to_pipe, dir.File("out"), signal, wait);
    // Into a pipe that is not read meanwhile, the batch cannot have ended.
    if (to_pipe) {
      EXPECT_EQ(run.status, 128 + signal);
    } else {
      EXPECT_TRUE(run.status == 128 + signal || run.status == 0) << run.status;
    }
    killed += run.status == 128 + signal;
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n') << "ends in: " << run.out.substr(run.out.size() - 80);
    const std::size_t last = run.out.rfind('\n', run.out.size() - 2) + 1;
    EXPECT_TRUE(IsWholeResult(run.out.substr(last, run.out.size() - last - 1), form))
        << run.out.substr(last);
  }
  EXPECT_GE(killed, 26);
}

}  // namespace
}  // namespace velquora::e2e
