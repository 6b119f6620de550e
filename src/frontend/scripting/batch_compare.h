// The batch form of compare: one pair a line in, one result a line out, a
// line that cannot be read reported with its number and skipped, a line
// that begins with # passed over as a comment. Lines are tab-separated or
// CSV (RFC 4180). Works line by line on what the caller reads, so memory
// does not grow with the input.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "frontend/scripting/pair_report.h"

namespace velquora {

// What each result line is written as.
enum class BatchFormat { kTabSeparated, kJsonLines, kCsv };

// The header line naming the columns of the results, with its line end;
// empty for JSON Lines, whose objects name their fields.
std::string BatchHeader(BatchFormat format);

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
  // One input line without its line feed: NAME1, DATE1, NAME2 and DATE2
  // divided by tabs (or as CSV), a carriage return at its end ignored. Appends its
  // result line to `out`, or its error line to `errors`; an empty line is
  // passed over.
  void Line(std::string_view line, std::string& out, std::string& errors);
  // Lines skipped so far, over every call.
  std::size_t skipped() const { return skipped_; }

 private:
  // One line, its line feed gone, whose first three tabs stand at `tabs`
  // (of `tab_count` in all).
  void Compare(std::string_view line, const std::array<std::size_t, 3>& tabs, std::size_t tab_count,
               std::string& out, std::string& errors);
  // One CSV line, its line feed gone.
  void CompareCsv(std::string_view line, std::string& out, std::string& errors);
  void CompareLine(const PairInput& input, std::string& out, std::string& errors);
  void Skip(std::string_view why, std::string& errors);

  BatchFormat format_;
  bool csv_input_ = false;
  std::string_view source_;
  // The unquoted CSV fields that needed a copy (a doubled quote inside).
  std::array<std::string, 4> unquoted_;
  std::size_t line_number_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace velquora
