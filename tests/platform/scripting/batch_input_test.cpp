#include "platform/scripting/batch_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/descriptor_text.h"

namespace velquora {
namespace {

// What the batch wrote, and its exit status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Keeps the first `count` of the processors this process may use.
void UseProcessors(unsigned count) {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &usable)) continue;
    if (count > 0) {
      --count;
    } else {
      CPU_CLR(cpu, &usable);
    }
  }
  sched_setaffinity(0, sizeof usable, &usable);
}

// Inputs in memory, each read in pieces of the sizes given in turn, so that
// a read ends anywhere, a byte-order mark or a line feed within it too.
class PiecesInputs final : public BatchInputs {
 public:
  PiecesInputs(std::map<std::string, std::string, std::less<>> texts,
               std::vector<std::size_t> pieces)
      : texts_(std::move(texts)), pieces_(std::move(pieces)) {}
  bool Open(std::string_view file) override {
    const auto text = texts_.find(file);
    if (text == texts_.end()) {
      errno = ENOENT;
      return false;
    }
    left_ = text->second;
    return true;
  }
  ssize_t Read(char* data, std::size_t size) override {
    const std::size_t piece = std::min({size, left_.size(), pieces_[next_++ % pieces_.size()]});
    left_.copy(data, piece);
    left_.remove_prefix(piece);
    return static_cast<ssize_t>(piece);
  }
  void Close() override {}

 private:
  std::map<std::string, std::string, std::less<>> texts_;
  std::vector<std::size_t> pieces_;
  std::size_t next_ = 0;
  std::string_view left_;
};

// How the child's outputs are caught.
enum class Outputs { kApart, kOneFile };

// Runs `run` in a child on `processors` processors (one: no workers), with
// standard output and error caught apart or in one file (standard error
// then comes back as `out` too); the child gets `input` on its standard
// input, a pipe fed in pieces of an odd size, so that lines and chunks end
// anywhere.
template <typename Run>
Outcome RunInChild(Run run, const std::string& input, unsigned processors,
                   Outputs outputs = Outputs::kApart) {
  int pipe_ends[2];
  const int out = memfd_create("batch-out", MFD_CLOEXEC);
  const int err = outputs == Outputs::kOneFile ? out : memfd_create("batch-err", MFD_CLOEXEC);
  if (out < 0 || err < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[1]);  // or the input never ends
    if (dup2(pipe_ends[0], STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0)
      _exit(100);
    UseProcessors(processors);
    _exit(run());
  }
  close(pipe_ends[0]);
  signal(SIGPIPE, SIG_IGN);  // a child that failed early is reported by its status
  constexpr std::size_t kPiece = 7919;
  for (std::size_t at = 0; at < input.size(); at += kPiece) {
    const std::string_view piece = std::string_view(input).substr(at, kPiece);
    if (write(pipe_ends[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()))
      break;
  }
  close(pipe_ends[1]);
  Outcome outcome;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    outcome.status = WEXITSTATUS(status);
  outcome.out = support::TextOf(out);
  if (err != out) {
    outcome.err = support::TextOf(err);
    close(err);
  }
  close(out);
  return outcome;
}

// The batch of the process: the files named, standard input.
Outcome RunBatch(const BatchRequest& request, const std::string& input, unsigned processors,
                 Outputs outputs = Outputs::kApart) {
  return RunInChild([&request] { return RunBatchCompare(request); }, input, processors, outputs);
}

// The batch of inputs in memory.
Outcome RunBatchOf(const BatchRequest& request, PiecesInputs inputs, unsigned processors) {
  return RunInChild([&] { return RunBatchCompare(request, inputs); }, "", processors);
}

constexpr std::string_view kFieldError =
    ": 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n";

// An input of `count` lines, every 997th a line that cannot be read, the
// others pairs named by their line number; and what the batch must write
// for it, each error line under `where` and its number counted from
// `first` (its lines start there in their input): on standard output and
// error apart, and both in line order.
struct Lines {
  std::string input, out, err, both;
};

Lines MakeLines(std::size_t count, std::string_view where, std::size_t first = 1) {
  Lines lines;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string number = std::to_string(first + k);
    if ((first + k) % 997 == 0) {
      lines.input += "bad " + number + "\n";
      lines.err += "velquora: " + std::string(where) + number + std::string(kFieldError);
      lines.both += "velquora: " + std::string(where) + number + std::string(kFieldError);
    } else {
      lines.input += "P" + number + "\t9/15/1943\tQ\t12/31/1999\n";
      lines.out += "P" + number + "\tQ\t91\t35\t87\t71\n";
      lines.both += "P" + number + "\tQ\t91\t35\t87\t71\n";
    }
  }
  return lines;
}

// Over many chunks, on one processor and on several: every result in input
// order, every error under its own line number, the header line counted
// as a line, a last line without its line feed compared all the same. With
// both outputs one file, each error line stands among the results where its
// line stands in the input; apart, each output gets its lines in order.
TEST(BatchInput, NumbersLinesAndKeepsOrderAcrossChunks) {
  for (const unsigned processors : {1u, 3u}) {
    for (const bool header : {false, true}) {
      for (const Outputs outputs : {Outputs::kApart, Outputs::kOneFile}) {
        SCOPED_TRACE("processors " + std::to_string(processors) + (header ? ", header" : "") +
                     (outputs == Outputs::kOneFile ? ", one file" : ""));
        const std::size_t first = header ? 2 : 1;
        Lines lines = MakeLines(60000, "line ", first);
        lines.input += "bad end";
        const std::string last_error =
            "velquora: line " + std::to_string(first + 60000) + std::string(kFieldError);
        lines.err += last_error;
        lines.both += last_error;
        BatchRequest request;
        request.header = header;
        if (header) {
          lines.input.insert(0, "name1\tdate1\tname2\tdate2\n");
          lines.out.insert(0, "name1\tname2\tphysical\temotional\tintellectual\taverage\n");
          lines.both.insert(0, "name1\tname2\tphysical\temotional\tintellectual\taverage\n");
        }
        const Outcome run = RunBatch(request, lines.input, processors, outputs);
        EXPECT_EQ(run.status, 1);
        if (outputs == Outputs::kOneFile) {
          EXPECT_TRUE(run.out == lines.both) << run.out.substr(0, 200);
        } else {
          EXPECT_TRUE(run.out == lines.out) << run.out.substr(0, 200);
          EXPECT_EQ(run.err, lines.err);
        }
      }
    }
  }
}

// In one file, the run's notes stand in line order too: a note before its
// pair's result, the hint to use --csv at the end of its line's error, and
// the count of the dates noted no more at the very end.
TEST(BatchInput, NotesStandInLineOrderInOneFile) {
  const std::string input =
      "Ann\t9/15/1943\tBob\t12/31/1999\nCy\t1/1/50\tDi\t1/1/1960\nbad\n"
      "Ed\t1/1/51\tFy\t1/1/1960\nGus,1/1/1950,Hal,1/1/1960\nIvy\t2/30/1950\tJo\t1/1/1960\n";
  const std::string expected =
      "Ann\tBob\t91\t35\t87\t71\n"
      "velquora: line 2: date of birth 1 '1/1/50' is read as 1950-01-01; write the year in full "
      "(1/1/2050 or 2050-01-01) to mean another century\n"
      "Cy\tDi\t56\t14\t33\t34.33\n"
      "velquora: line 3" +
      std::string(kFieldError) +
      "Ed\tFy\t82\t21\t21\t41.33\n"
      "velquora: line 5: 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2 "
      "(comma-separated? use --csv)\n"
      "velquora: line 6: date of birth 1 '2/30/1950' is read as 1950-03-02: February 1950 has 28 "
      "days, and the days past its end count on into March\n"
      "Ivy\tJo\t65\t42\t69\t58.66\n"
      "velquora: 1 more date with a two-digit year was read in the 1900s\n";
  for (const unsigned processors : {1u, 3u}) {
    SCOPED_TRACE(processors);
    const Outcome run = RunBatch({}, input, processors, Outputs::kOneFile);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, expected);
  }
}

// Lines that give far more than they hold, each line of two bytes an error
// line of some seventy: a chunk stops at its share of memory and is
// compared on as it is written, and the reads shrink until their chunks fit
// and grow again for the pairs after them; every line in order all the
// same, on one processor and on several, apart and on one file.
TEST(BatchInput, KeepsOrderWhereErrorsOutgrowTheirLines) {
  std::string input, out, err, both;
  std::size_t number = 0;
  for (std::size_t k = 0; k < 200000; ++k) {
    const std::string line = "line " + std::to_string(++number);
    if (k % 5000 == 0 || k >= 150000) {
      input += "P" + std::to_string(number) + "\t9/15/1943\tQ\t12/31/1999\n";
      out += "P" + std::to_string(number) + "\tQ\t91\t35\t87\t71\n";
      both += "P" + std::to_string(number) + "\tQ\t91\t35\t87\t71\n";
    } else {
      input += "x\n";
      err += "velquora: " + line + std::string(kFieldError);
      both += "velquora: " + line + std::string(kFieldError);
    }
  }
  for (const unsigned processors : {1u, 3u}) {
    for (const Outputs outputs : {Outputs::kApart, Outputs::kOneFile}) {
      SCOPED_TRACE("processors " + std::to_string(processors) +
                   (outputs == Outputs::kOneFile ? ", one file" : ""));
      const Outcome run = RunBatch({}, input, processors, outputs);
      EXPECT_EQ(run.status, 1);
      if (outputs == Outputs::kOneFile) {
        EXPECT_TRUE(run.out == both) << run.out.substr(0, 300);
      } else {
        EXPECT_TRUE(run.out == out) << run.out.substr(0, 300);
        EXPECT_TRUE(run.err == err) << run.err.substr(0, 300);
      }
    }
  }
}

// A folder of the test's own, gone at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "batch-input-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string File(std::string_view name, std::string_view text) const {
    const std::string file = path_ + "/" + std::string(name);
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::string path_;
};

// Files and standard input in one run: each file's errors name it and
// count its own lines from 1, standard input's say "line"; a file that
// cannot be opened is said between the errors before and after it; each
// input has a header of its own, its first line that is neither blank nor
// a comment, however many of those come before it; the output has one.
TEST(BatchInput, NamesEachFileAndCountsItsOwnLines) {
  TempFolder folder;
  const std::string first_name = folder.File("first.tsv", "");
  const std::string second_name = folder.File("second.tsv", "");
  const std::string missing = first_name + ".missing";
  std::string notes;  // more than a chunk's worth
  for (int k = 0; k < 20000; ++k)
    notes += k % 2 == 0 ? "# notes on the pairs\n" : "\r\n";
  const Lines first = MakeLines(9000, first_name + ":", 2);
  const Lines second = MakeLines(5000, second_name + ":", 20003);
  const Lines standard_input = MakeLines(3000, "line ", 4);
  folder.File("first.tsv", "name1\tdate1\tname2\tdate2\n" + first.input);
  folder.File("second.tsv",
              notes + "# NAME1\tDATE1\tNAME2\tDATE2\nname1\tdate1\tname2\tdate2\n" + second.input);
  for (const unsigned processors : {1u, 3u}) {
    SCOPED_TRACE(processors);
    BatchRequest request;
    request.header = true;
    request.files = {first_name, missing, "-", second_name};
    const Outcome run =
        RunBatch(request, "\n# pairs\nA\tB\tC\tD\n" + standard_input.input, processors);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out == "name1\tname2\tphysical\temotional\tintellectual\taverage\n" +
                               first.out + standard_input.out + second.out);
    EXPECT_EQ(run.err, first.err + "velquora: " + missing + ": No such file or directory\n" +
                           standard_input.err + second.err);
  }
}

// A line too long to be a pair is one error under its own number, however
// many reads it spans, and the lines after it keep theirs; a line of just
// the longest length is read whole.
TEST(BatchInput, CutsAnOverlongLineToOneError) {
  const std::string longest(4096, 'x');
  const std::string input = "Ann\t9/15/1943\tBob\t12/31/1999\n" + longest + "\n" + longest + "y\n" +
                            std::string(300000, 'z') + "\n" + longest + "\tz\n" +
                            "Cy\t9/15/1943\tDi\t12/31/1999";
  const std::string err = "velquora: line 2" + std::string(kFieldError) +
                          "velquora: line 3: longer than 4096 bytes\n"
                          "velquora: line 4: longer than 4096 bytes\n"
                          "velquora: line 5: longer than 4096 bytes\n";
  for (const unsigned processors : {1u, 3u}) {
    SCOPED_TRACE(processors);
    const Outcome run = RunBatch({}, input, processors);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Ann\tBob\t91\t35\t87\t71\nCy\tDi\t91\t35\t87\t71\n");
    EXPECT_EQ(run.err, err);
  }
}

// A byte-order mark that begins an input is passed over, however the reads
// divide it, and a header after it is found; a start that is only like
// one, or a mark within a line, belongs to the line.
TEST(BatchInput, PassesOverAByteOrderMarkAtEachInputsStart) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string pair = "Ann,9/15/1943,Bob,12/31/1999";
  const std::string result = "Ann,Bob,91,35,87,71\n";
  struct Case {
    bool header;
    std::map<std::string, std::string, std::less<>> texts;
    std::string out;
    std::vector<std::string> error_starts;  // each error line's start, in order
  };
  const Case cases[] = {
      {false,
       {{"a.csv", mark + pair + "\r\n"},
        {"b.csv", mark},
        {"c.csv", "\xEF\xBB" + pair + "\n"},
        {"d.csv", pair + mark + "\n" + mark + pair}},
       result,
       {"velquora: c.csv:1: name 1 ", "velquora: d.csv:1: date of birth 2 ",
        "velquora: d.csv:2: name 1 "}},
      {true,
       {{"a.csv", mark + "name1,date1,name2,date2\r\n" + pair + "\r\n"},
        {"b.csv", mark + "\r\n# exported\r\nname1,date1,name2,date2\r\n" + pair}},
       "name1,name2,physical,emotional,intellectual,average\n" + result + result,
       {}},
  };
  const std::vector<std::size_t> pieces[] = {{1}, {2, 1}, {1, 1, 1, 5}, {3}, {4096}};
  for (const Case& c : cases) {
    for (const std::vector<std::size_t>& sizes : pieces) {
      for (const unsigned processors : {1u, 2u}) {
        SCOPED_TRACE(std::string(c.header ? "header, " : "") + "pieces of " +
                     std::to_string(sizes[0]) + ", processors " + std::to_string(processors));
        BatchRequest request;
        request.format = BatchFormat::kCsv;
        request.csv_input = true;
        request.header = c.header;
        for (const auto& [name, text] : c.texts)
          request.files.push_back(name);
        const Outcome run = RunBatchOf(request, PiecesInputs(c.texts, sizes), processors);
        EXPECT_EQ(run.status, c.error_starts.empty() ? 0 : 1);
        EXPECT_EQ(run.out, c.out);
        std::size_t at = 0;
        for (const std::string& start : c.error_starts) {
          EXPECT_EQ(run.err.compare(at, start.size(), start), 0) << run.err;
          at = run.err.find('\n', at) + 1;
        }
        EXPECT_EQ(at, run.err.size()) << run.err;
      }
    }
  }
}

}  // namespace
}  // namespace velquora
