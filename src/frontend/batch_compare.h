// The batch form of compare: one pair a line in, one result a line out, a
// line that cannot be read reported with its number and skipped. Works line
// by line on what the caller reads, so memory does not grow with the input.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "frontend/pair_report.h"

namespace velquora {

enum class BatchFormat { kTabSeparated, kJsonLines };

class BatchCompare {
 public:
  // The longest line read whole; nothing a prompt can take comes near it.
  static constexpr std::size_t kMaxLineBytes = 4096;

  explicit BatchCompare(BatchFormat format) : format_(format) {}

  // The lines handed over next start after line `lines_before` of the input.
  void ContinueAfter(std::size_t lines_before) { line_number_ = lines_before; }
  // Every line of `lines`, each ended by a line feed, as Line does them; a
  // line of more than kMaxLineBytes is reported and skipped.
  void Lines(std::string_view lines, std::string& out, std::string& errors);
  // One input line without its line feed: NAME1, DATE1, NAME2 and DATE2
  // divided by tabs, a carriage return at its end ignored. Appends its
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
  void Skip(std::string_view why, std::string& errors);

  BatchFormat format_;
  PairReport report_;
  std::size_t line_number_ = 0;
  std::size_t skipped_ = 0;
};

}  // namespace velquora
