// The people of a group, one a line: NAME and DATE divided by a tab, or a
// CSV record of the two, read as compare's batch reads its lines (a
// carriage return at the end dropped, empty lines and comments passed
// over, a header line skipped, a line that cannot be read refused by its
// file and number) and each name and date as ComparePair reads a pair's.
// The group is kept whole, every pair being made from it later: each
// person's text and day count, in input order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "frontend/scripting/batch_notes.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/pair_report.h"

namespace velquora {

// The day count of a date read and counted, as a group ranks it.
std::int32_t GroupDayOf(const CountedDate& date);

class GroupPeople {
 public:
  // `header`: each input's first line that is neither blank nor a comment
  // names its columns and is skipped.
  GroupPeople(bool csv, bool header) : csv_(csv), header_(header) {}

  // One line of the input: a person kept, or a line passed over; or the
  // line's refusal, naming its file and number ("people.txt:7: date of
  // birth '13/1/50': there is no month 13").
  MaybeRefusal Take(const InputLine& line);
  // What the dates of the lines taken so far say, as compare's batch says
  // it: the first date of each kind of note with its file and number, each
  // a line ended by a line feed; taken once.
  std::string TakeNotes() { return std::exchange(notes_, {}); }
  // How many more dates of each kind there were, for the end of the input.
  std::string ClosingNotes() const { return run_notes_.Closing(); }

  std::size_t size() const { return days_.size(); }
  std::string_view name(std::size_t person) const;
  std::string_view date(std::size_t person) const;
  // Every person's day count, in input order.
  std::span<const std::int32_t> days() const { return days_; }
  // Asks the processor for where a person's texts stand, to be read a
  // little later, and for the texts themselves, to be read soon.
  void PrefetchPlace(std::size_t person) const { __builtin_prefetch(&texts_[person]); }
  void Prefetch(std::size_t person) const { __builtin_prefetch(TextsOf(person)); }
  // A person as one side of a pair, read again from their texts (kept,
  // so taken once already).
  PairSide Side(std::size_t person) const;

 private:
  MaybeRefusal Keep(const InputLine& line, std::string_view name, std::string_view date);
  // Where a person's texts stand in the blocks: the sizes of the name and
  // the date, two bytes each, then the two.
  const char* TextsOf(std::size_t person) const;

  // Whether `line` is the header of its input, which it then passes.
  bool IsHeader(const InputLine& line);

  bool csv_;
  bool header_;
  bool comma_hinted_ = false;
  // Where the last header stood: an input's lines count up from 1, so a
  // line of another source or numbered no later begins the next input.
  std::string_view header_source_;
  std::size_t header_line_ = 0;
  // The texts, in blocks that never move, so that every person read stays
  // where it was put and no growth copies them.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = 0;
  std::vector<std::uint64_t> texts_;  // by person: the place of their texts
  std::vector<std::int32_t> days_;
  BatchNotes run_notes_;
  std::string notes_;
};

}  // namespace velquora
