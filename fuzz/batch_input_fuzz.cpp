// The batch's reading, chunking, threads and writing, through its inputs in
// memory: several files read in pieces of any size, a byte-order mark
// divided among them, lines cut at the 4096-byte limit, carriage returns,
// headers after blank lines and comments, # lines that are pairs, a file
// that cannot be opened, a read that fails, one processor or several, both
// outputs apart or on one file.
//
// The first two bytes choose how: flags (below) and the seed of the piece
// sizes; the rest holds the inputs' texts, divided by 0x1C bytes. What the
// run writes on standard output and error is held against a model that
// takes every line as a chunk of its own through the batch comparer (which
// batch_compare_fuzz holds to its own rules), numbers it within its input,
// passes over each input's byte-order mark and its header, its first line
// that gives anything, and places each line's notes and errors before its
// result on one file, or all on standard error otherwise.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/batch_compare.h"
#include "frontend/scripting/batch_notes.h"
#include "fuzz_check.h"
#include "platform/scripting/batch_input.h"
#include "support/descriptor_text.h"

namespace velquora::fuzz {
namespace {

constexpr std::uint8_t kHeader = 1;      // --header
constexpr std::uint8_t kCsv = 2;         // --csv
constexpr std::uint8_t kOneFile = 4;     // standard output and error on one file
constexpr std::uint8_t kMissing = 8;     // a file that cannot be opened, second
constexpr std::uint8_t kStandard = 16;   // the first input is standard input
constexpr std::uint8_t kReadFails = 32;  // the last input's reads fail after its first pieces
constexpr std::uint8_t kWorkers = 64;    // two processors, not one
constexpr std::uint8_t kJson = 128;      // JSON out (tab-separated input only)
constexpr char kInputDivider = '\x1c';

struct Input {
  std::string name;  // "-": standard input
  std::string_view text;
  bool missing = false;
  std::size_t fails_after = std::string_view::npos;  // bytes read before a read fails
};

// The inputs in memory, read in pieces of sizes drawn from a seed.
class PiecesInputs final : public BatchInputs {
 public:
  PiecesInputs(const std::vector<Input>& inputs, std::uint8_t seed)
      : inputs_(inputs), state_(seed * 2654435761u + 1) {}
  bool Open(std::string_view file) override {
    for (const Input& input : inputs_) {
      if (input.name != file) continue;
      if (input.missing) break;
      left_ = input.text;
      fails_after_ = input.fails_after;
      return true;
    }
    errno = ENOENT;
    return false;
  }
  ssize_t Read(char* data, std::size_t size) override {
    if (fails_after_ == 0) {
      errno = EIO;
      return -1;
    }
    static constexpr std::size_t kSizes[] = {1, 2, 3, 5, 64, 4095, 4096, 4097, 9000, 1 << 20};
    state_ = state_ * 1664525u + 1013904223u;
    std::size_t piece = std::min({size, left_.size(), kSizes[(state_ >> 24) % std::size(kSizes)]});
    if (fails_after_ != std::string_view::npos) {
      piece = std::min(piece, fails_after_);
      fails_after_ -= piece;
    }
    left_.copy(data, piece);
    left_.remove_prefix(piece);
    return static_cast<ssize_t>(piece);
  }
  void Close() override {}

 private:
  const std::vector<Input>& inputs_;
  std::uint32_t state_;
  std::string_view left_;
  std::size_t fails_after_ = std::string_view::npos;
};

// What a run writes.
struct Written {
  std::string out, err;
  int status = 0;
};

// Standard output and error caught in anonymous files for the run, then
// given back.
Written RunCaught(const BatchRequest& request, PiecesInputs& inputs, bool one_file) {
  const int out = memfd_create("out", MFD_CLOEXEC);
  const int err = one_file ? out : memfd_create("err", MFD_CLOEXEC);
  FUZZ_CHECK(out >= 0 && err >= 0, "memfd_create");
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  Written written;
  written.status = RunBatchCompare(request, inputs);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  written.out = support::TextOf(out);
  if (err != out) {
    written.err = support::TextOf(err);
    close(err);
  }
  close(out);
  return written;
}

// Standard error's lines as its one writer shows them.
std::string Said(std::string_view lines) {
  std::string said;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    said += "velquora: " + ShownText(lines.substr(0, end)) + "\n";
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  return said;
}

// The model's run.
class Model {
 public:
  Model(const BatchRequest& request, bool one_file) : request_(request), one_file_(one_file) {
    if (request.header) written_.out = BatchHeader(request.format);
  }
  void Missing(std::string_view name) {
    Error(Said(std::string(name) + ": No such file or directory"));
    refused_ = true;
  }
  void Read(const Input& input);
  Written Finish() {
    Error(Said(notes_.Closing()));
    written_.status = refused_ ? 1 : 0;
    return written_;
  }

 private:
  void Error(const std::string& said) { (one_file_ ? written_.out : written_.err) += said; }

  const BatchRequest& request_;
  bool one_file_;
  BatchNotes notes_;
  Written written_;
  bool refused_ = false;
};

void Model::Read(const Input& input) {
  std::string_view text = input.text;
  bool ended = true;
  if (input.fails_after != std::string_view::npos) {
    // What came before the failure; its unfinished line is lost.
    text = text.substr(0, input.fails_after);
    text = text.substr(0, text.rfind('\n') + 1);
    ended = false;
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::string_view source = input.name == "-" ? std::string_view() : input.name;
  bool header_pending = request_.header;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    line += '\n';
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    BatchCompare comparer(request_.format, request_.csv_input);
    comparer.ContinueAfter(number - 1);
    std::string out;
    std::vector<SkippedLine> skipped;
    comparer.Lines(line, out, skipped);
    const ChunkNotes notes = comparer.TakeNotes();
    if (header_pending && (!out.empty() || !skipped.empty())) {
      header_pending = false;
      continue;
    }
    std::string errors;
    AppendChunkErrors(errors, source, 0, std::span<const SkippedLine>(skipped), notes, notes_);
    refused_ |= !skipped.empty();
    Error(Said(errors));
    written_.out += out;
  }
  if (!ended) {
    Error(Said("cannot read " + (source.empty() ? std::string("standard input") : input.name) +
               ": Input/output error"));
    refused_ = true;
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<Input> inputs;
  for (int k = 0; k < 4; ++k) {
    const std::size_t end = rest.find(kInputDivider);
    inputs.push_back({"f" + std::to_string(k), rest.substr(0, end)});
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if ((flags & kStandard) != 0) inputs[0].name = "-";
  if ((flags & kMissing) != 0) inputs.insert(inputs.begin() + 1, {"f-missing", {}, true});
  if ((flags & kReadFails) != 0) inputs.back().fails_after = inputs.back().text.size() / 2;

  BatchRequest request;
  request.csv_input = (flags & kCsv) != 0;
  request.format = request.csv_input      ? BatchFormat::kCsv
                   : (flags & kJson) != 0 ? BatchFormat::kJsonLines
                                          : BatchFormat::kTabSeparated;
  request.header = (flags & kHeader) != 0;
  request.processors = (flags & kWorkers) != 0 ? 2 : 1;
  for (const Input& input : inputs)
    request.files.push_back(input.name);
  const bool one_file = (flags & kOneFile) != 0;

  PiecesInputs pieces(inputs, data[1]);
  const Written run = RunCaught(request, pieces, one_file);
  Model model(request, one_file);
  for (const Input& input : inputs) {
    if (input.missing) {
      model.Missing(input.name);
    } else {
      model.Read(input);
    }
  }
  const Written expected = model.Finish();
  FUZZ_CHECK(run.out == expected.out,
             "standard output:\n" + run.out + "\n-- expected --\n" + expected.out);
  FUZZ_CHECK(run.err == expected.err,
             "standard error:\n" + run.err + "\n-- expected --\n" + expected.err);
  FUZZ_CHECK(run.status == expected.status, std::to_string(run.status));
  return 0;
}
