// The batch form of compare: one pair a line in, one result a line out, a
// line that cannot be read reported with its number and skipped, a line
// that begins with # passed over as a comment unless it reads as a pair
// (see PassedOver). Lines are tab-separated or
// CSV (RFC 4180). Works line by line on what the caller reads, so memory
// does not grow with the input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/scripting/batch_notes.h"
#include "frontend/scripting/pair_report.h"
#include "frontend/scripting/record_line.h"

namespace velquora {

// What each result line is written as.
enum class BatchFormat { kTabSeparated, kJsonLines, kCsv };

// The header line naming the columns of the results, with its line end;
// empty for JSON Lines, whose objects name their fields.
std::string BatchHeader(BatchFormat format);

// A line the comparer skipped, for its caller to number and report in
// order: its number, counted as ContinueAfter says; how many bytes of the
// results came before it, so that errors can stand among the results in
// line order; and why it was skipped.
struct SkippedLine {
  std::size_t line = 0;
  std::size_t results_before = 0;
  std::string why;
};

// Whether a line (its line feed gone) holds no pair and says nothing: it is
// empty, but for a carriage return, or a comment, which begins with # and
// does not read as a pair: four fields whose two dates read ("#1 fan" is a
// name). A line too long to be read says so. `csv_input`: the fields are
// divided as CSV, not by tabs.
bool PassedOver(std::string_view line, bool csv_input);

// A chunk's error lines, appended: those of its `skipped` lines, which
// follow line `lines_before` of `source`, with the notes its comparer took
// placed among them as the run `notes` says (see BatchNotes).
void AppendChunkErrors(std::string& errors, std::string_view source, std::size_t lines_before,
                       std::span<const SkippedLine> skipped, const ChunkNotes& chunk_notes,
                       BatchNotes& notes);

// The result line of a compared pair, with its line end, as the batch
// writes it.
void AppendBatchResult(std::string& out, BatchFormat format, const ComparedPair& pair);

class BatchCompare {
 public:
  // The longest line read whole; nothing a prompt can take comes near it.
  static constexpr std::size_t kMaxLineBytes = 4096;

  // `csv_input`: the lines are CSV records, one a line (a quoted field
  // cannot hold a line end, which no typed name or date holds either).
  explicit BatchCompare(BatchFormat format, bool csv_input = false)
      : format_(format), csv_input_(csv_input) {}

  // The lines handed over next start after line `lines_before` of the input
  // named `source` (a file name, which outlives the comparer; empty for
  // standard input), by which a skipped line is reported: "FILE:7: why"
  // or, for standard input, "line 7: why".
  void ContinueAfter(std::size_t lines_before, std::string_view source = {}) {
    line_number_ = lines_before;
    source_ = source;
  }
  // Every line of `lines`, each ended by a line feed, as Line does them; a
  // line of more than kMaxLineBytes is reported and skipped. An error line
  // is one of the program's lines for standard error, without its name.
  void Lines(std::string_view lines, std::string& out, std::string& errors);
  // The same, the skipped lines given to the caller in place of error
  // lines.
  void Lines(std::string_view lines, std::string& out, std::vector<SkippedLine>& skipped);
  // One input line without its line feed: NAME1, DATE1, NAME2 and DATE2
  // divided by tabs (or as CSV), a carriage return at its end ignored. Appends its
  // result line to `out`, or its error line to `errors`; an empty line is
  // passed over.
  void Line(std::string_view line, std::string& out, std::string& errors);
  // Lines skipped so far, over every call.
  std::size_t skipped() const { return skipped_; }
  // The number of the last line handed over, as ContinueAfter counts.
  std::size_t line_number() const { return line_number_; }
  // What the lines so far have to say once a run (see BatchNotes), its
  // places in the error text they were given; the comparer starts afresh.
  ChunkNotes TakeNotes() { return std::exchange(notes_, {}); }

 private:
  // One line, its line feed gone, counted already, its memory going on for
  // a block past its end (see CompareCommonPair).
  void CompareLine(std::string_view line, std::string& out, std::vector<SkippedLine>& skipped);
  // The same for a line whose memory may end with it: in a padded copy.
  void ComparePaddedCopy(std::string_view line, std::string& out,
                         std::vector<SkippedLine>& skipped);
  // The same for a line of up to 64 bytes whose dividers (tabs, or commas
  // for CSV) and double quotes stand at the bits of the masks.
  void CompareShortLine(std::string_view line, std::uint64_t dividers, std::uint64_t quotes,
                        std::string& out, std::vector<SkippedLine>& skipped);
  // The same for such a CSV line with quotes: its commas within quoted
  // fields found from the quotes' bits.
  void CompareQuotedShortLine(std::string_view line, std::uint64_t commas, std::uint64_t quotes,
                              std::string& out, std::vector<SkippedLine>& skipped);
  // A CSV line, its line end gone, read field by field.
  void CompareCsv(std::string_view line, std::string& out, std::vector<SkippedLine>& skipped);
  void ComparePairOf(const PairInput& input, std::string& out, std::vector<SkippedLine>& skipped);
  // A result line into the results not yet appended to `out`, which
  // Flush appends.
  void Write(const WholePair& pair, std::string& out);
  char* WriteResult(char* out, const WholePair& pair) const;
  void Flush(std::string& out);
  // A line skipped, after the results written so far (those not yet
  // appended to `out` among them).
  void Skip(std::string_view why, const std::string& out, std::vector<SkippedLine>& skipped);
  // The skipped lines' error lines, appended to `errors`.
  void Report(const std::vector<SkippedLine>& skipped, std::string& errors) const;
  // A tab-separated line of another count of fields, skipped.
  void SkipTabFieldCount(std::string_view line, std::size_t fields, std::string& out,
                         std::vector<SkippedLine>& skipped);
  // The notes the dates of a pair call for, as typed, before its result is
  // written after `out`.
  void NoteDates(const PairInput& input, const std::array<TypedDate, 2>& typed,
                 std::size_t skipped_before, const std::string& out);

  BatchFormat format_;
  bool csv_input_ = false;
  std::string_view source_;
  // The unquoted CSV fields that needed a copy (a doubled quote inside),
  // and a line copied with room after it; both padded.
  std::array<std::string, 4> unquoted_;
  std::string padded_;
  std::vector<char> results_;
  std::size_t results_used_ = 0;
  std::size_t line_number_ = 0;
  std::size_t skipped_ = 0;
  ChunkNotes notes_;
};

}  // namespace velquora
