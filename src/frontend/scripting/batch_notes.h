// What a batch says once for the whole run, however its lines are cut into
// chunks and compared apart: the first date of each kind of note (see
// date_notes.h) with its file and line, the count of the others at the
// end, and the hint to use --csv on the first comma-separated line. Each
// chunk's comparer records its own firsts and counts; the run places them
// among the chunk's error lines as the chunks are written, in input order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dates/typed_date.h"
#include "frontend/scripting/date_notes.h"

namespace velquora {

// A chunk's notes, placed by the chunk's skipped lines: the error lines
// are numbered, and so placed, only as the chunk is written.
struct ChunkNotes {
  struct FirstDate {
    std::size_t skipped_before = 0;  // the chunk's lines skipped before its line
    std::size_t results_before = 0;  // the bytes of the chunk's results before its line's
    std::size_t line = 0;            // its line, as the comparer counted
    std::string what;                // "date of birth 2"
    std::string given;               // the date as given
    TypedDate typed;
    DateNoteKinds kinds = 0;  // those it is the chunk's first of
  };
  std::vector<FirstDate> firsts;  // at most one a kind
  std::array<std::size_t, kDateNoteKindCount> counts{};
  // The first comma-separated line's place among the chunk's skipped lines:
  // the hint to use --csv goes at the end of its error line.
  std::optional<std::size_t> comma_hint_skip;

  // Counts a date of `kinds`: the kinds it is the chunk's first of, whose
  // FirstDate the caller then adds.
  DateNoteKinds Count(DateNoteKinds kinds);
};

// The hint a tab-separated batch adds to the refusal of a line that has
// commas and no tabs, once a run.
inline constexpr std::string_view kCommaHint = " (comma-separated? use --csv)";

class BatchNotes {
 public:
  // Places a chunk's notes into its error text, before it is written: a
  // note for each kind not yet noted in the run, and the comma hint unless
  // the run has given it. `starts` holds where each skipped line's error
  // line starts in `errors`, then where the last ends; the chunk's lines
  // follow line `lines_before` of `source`.
  void Place(const ChunkNotes& chunk, std::string_view source, std::size_t lines_before,
             std::span<const std::size_t> starts, std::string& errors);
  // The program's lines for the end of the run: how many dates of each
  // kind followed the first; each ended by a line feed.
  std::string Closing() const;

 private:
  DateNoteKinds noted_ = 0;
  std::array<std::size_t, kDateNoteKindCount> counts_{};
  bool comma_hinted_ = false;
};

}  // namespace velquora
