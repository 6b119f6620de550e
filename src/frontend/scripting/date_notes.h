// What a date given to a scripting command was read as, where that may not
// be what was meant: a year of two digits, counted in the 1900s, or a day
// its month does not have, counted on into the next month. Such a date is
// taken, as the dialog takes it, and the note says so on standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dates/typed_date.h"

namespace velquora {

// The kinds of note, each said once in a batch; bits of DateNoteKinds.
enum class DateNoteKind : unsigned { kTwoDigitYear = 1, kPastMonthEnd = 2 };
inline constexpr std::size_t kDateNoteKindCount = 2;
using DateNoteKinds = unsigned;  // DateNoteKind bits

inline constexpr bool HasKind(DateNoteKinds kinds, DateNoteKind kind) {
  return (kinds & static_cast<unsigned>(kind)) != 0;
}

// Which notes a date read by the checker calls for (none for an ISO date,
// which is refused unless its year is in full and its day real).
DateNoteKinds NoteKindsOfAny(const TypedDate& typed);
inline DateNoteKinds NoteKindsOf(const TypedDate& typed) {
  // Most dates: a year in full, and a day every month has.
  if (typed.year >= 100 && typed.day <= 28) return 0;
  return NoteKindsOfAny(typed);
}

// The note on `given` (a date named `what`, "date of birth 1") for the
// kinds among `kinds` (a subset of NoteKindsOf(typed), not none):
//   date of birth 1 '3/4/05' is read as 1905-03-04; write the year in full
//   (3/4/2005 or 2005-03-04) to mean another century
//   date of birth 1 '2/30/1943' is read as 1943-03-02: February 1943 has 28
//   days, and the days past its end count on into March
std::string DateNote(std::string_view what, std::string_view given, const TypedDate& typed,
                     DateNoteKinds kinds);

// The count of further dates of a kind at the end of a batch, after the
// first was noted: "3 more dates with a two-digit year were read in the
// 1900s".
std::string MoreDatesNote(DateNoteKind kind, std::size_t more);

}  // namespace velquora
