#include "frontend/scripting/batch_notes.h"

#include <algorithm>
#include <utility>

namespace velquora {
namespace {

constexpr std::array<DateNoteKind, kDateNoteKindCount> kKinds = {DateNoteKind::kTwoDigitYear,
                                                                 DateNoteKind::kPastMonthEnd};

}  // namespace

DateNoteKinds ChunkNotes::Count(DateNoteKinds kinds) {
  DateNoteKinds first = kinds;
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    if (!HasKind(kinds, kKinds[k])) continue;
    if (counts[k]++ > 0) first &= ~static_cast<unsigned>(kKinds[k]);
  }
  return first;
}

void AppendLinePlace(std::string& out, std::string_view source, std::size_t line) {
  if (source.empty()) {
    out += "line ";
  } else {
    out += source;
    out += ':';
  }
  out += std::to_string(line);
}

void BatchNotes::Place(const ChunkNotes& chunk, std::string_view source, std::size_t lines_before,
                       std::span<const std::size_t> starts, std::string& errors) {
  std::vector<std::pair<std::size_t, std::string>> insertions;
  for (const ChunkNotes::FirstDate& first : chunk.firsts) {
    const DateNoteKinds kinds = first.kinds & ~noted_;
    if (kinds == 0) continue;
    noted_ |= kinds;
    std::string note;
    AppendLinePlace(note, source, lines_before + first.line);
    note += ": " + DateNote(first.what, first.given, first.typed, kinds) + "\n";
    insertions.emplace_back(starts[first.skipped_before], std::move(note));
  }
  if (chunk.comma_hint_skip && !comma_hinted_) {
    comma_hinted_ = true;
    // Before the line end of that line's error line.
    insertions.emplace_back(starts[*chunk.comma_hint_skip + 1] - 1, std::string(kCommaHint));
  }
  // From the last place back, so that each place before it stands; of two
  // at one place (both dates of a line), the later is put in first, to
  // stand after the earlier.
  std::ranges::reverse(insertions);
  std::ranges::stable_sort(insertions, std::greater<>(),
                           &std::pair<std::size_t, std::string>::first);
  for (const auto& [at, text] : insertions)
    errors.insert(at, text);
  for (std::size_t k = 0; k < counts_.size(); ++k)
    counts_[k] += chunk.counts[k];
}

std::string BatchNotes::Closing() const {
  std::string lines;
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    if (counts_[k] < 2) continue;
    lines += MoreDatesNote(kKinds[k], counts_[k] - 1);
    lines += '\n';
  }
  return lines;
}

}  // namespace velquora
