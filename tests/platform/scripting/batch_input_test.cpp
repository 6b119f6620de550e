#include "platform/scripting/batch_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velquora {
namespace {

// What the batch wrote, and its exit status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string ReadBack(int fd) {
  std::string text;
  char piece[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, piece, sizeof piece, at);
    if (got <= 0) return text;
    text.append(piece, static_cast<std::size_t>(got));
    at += got;
  }
}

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

// Runs the batch in a child on `processors` processors (one: no workers),
// its standard input a pipe fed `input` in pieces of an odd size, so that
// lines and chunks end anywhere; standard output and error are kept apart.
Outcome RunBatch(const BatchRequest& request, const std::string& input, unsigned processors) {
  int pipe_ends[2];
  const int out = memfd_create("batch-out", MFD_CLOEXEC);
  const int err = memfd_create("batch-err", MFD_CLOEXEC);
  if (out < 0 || err < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[1]);  // or the input never ends
    if (dup2(pipe_ends[0], STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0)
      _exit(100);
    UseProcessors(processors);
    _exit(RunBatchCompare(request));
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
  outcome.out = ReadBack(out);
  outcome.err = ReadBack(err);
  close(out);
  close(err);
  return outcome;
}

constexpr std::string_view kFieldError =
    ": 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n";

// An input of `count` lines, every 997th a line that cannot be read, the
// others pairs named by their line number; and what the batch must write
// for it, each error line under `where` and its number counted from
// `first` (its lines start there in their input).
struct Lines {
  std::string input, out, err;
};

Lines MakeLines(std::size_t count, std::string_view where, std::size_t first = 1) {
  Lines lines;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string number = std::to_string(first + k);
    if ((first + k) % 997 == 0) {
      lines.input += "bad " + number + "\n";
      lines.err += "velquora: " + std::string(where) + number + std::string(kFieldError);
    } else {
      lines.input += "P" + number + "\t9/15/1943\tQ\t12/31/1999\n";
      lines.out += "P" + number + "\tQ\t91\t35\t87\t71\n";
    }
  }
  return lines;
}

// Over many chunks, on one processor and on several: every result in input
// order, every error under its own line number, the header line counted
// as a line, a last line without its line feed compared all the same.
TEST(BatchInput, NumbersLinesAndKeepsOrderAcrossChunks) {
  for (const unsigned processors : {1u, 3u}) {
    for (const bool header : {false, true}) {
      SCOPED_TRACE("processors " + std::to_string(processors) + (header ? ", header" : ""));
      const std::size_t first = header ? 2 : 1;
      Lines lines = MakeLines(60000, "line ", first);
      lines.input += "bad end";
      lines.err += "velquora: line " + std::to_string(first + 60000) + std::string(kFieldError);
      BatchRequest request;
      request.header = header;
      if (header) {
        lines.input.insert(0, "name1\tdate1\tname2\tdate2\n");
        lines.out.insert(0, "name1\tname2\tphysical\temotional\tintellectual\taverage\n");
      }
      const Outcome run = RunBatch(request, lines.input, processors);
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(run.out == lines.out) << run.out.substr(0, 200);
      EXPECT_EQ(run.err, lines.err);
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
// cannot be opened is said between the errors before and after it; the
// header is the first line of the whole input only.
TEST(BatchInput, NamesEachFileAndCountsItsOwnLines) {
  TempFolder folder;
  const std::string first_name = folder.File("first.tsv", "");
  const std::string second_name = folder.File("second.tsv", "");
  const std::string missing = first_name + ".missing";
  const Lines first = MakeLines(9000, first_name + ":", 2);
  const Lines second = MakeLines(5000, second_name + ":");
  const Lines standard_input = MakeLines(3000, "line ");
  folder.File("first.tsv", "name1\tdate1\tname2\tdate2\n" + first.input);
  folder.File("second.tsv", second.input);
  for (const unsigned processors : {1u, 3u}) {
    SCOPED_TRACE(processors);
    BatchRequest request;
    request.header = true;
    request.files = {first_name, missing, "-", second_name};
    const Outcome run = RunBatch(request, standard_input.input, processors);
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

}  // namespace
}  // namespace velquora
