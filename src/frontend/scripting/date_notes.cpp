#include "frontend/scripting/date_notes.h"

#include <cstdio>

#include "common/shown_text.h"
#include "dates/civil.h"
#include "dates/day_number.h"

namespace velquora {
namespace {

// The checker's numbers are whole: month 1 to 12, day 1 to 31.
struct WholeDate {
  int month, day, year;  // the year as the calendar counts it
};

WholeDate WholeOf(const TypedDate& typed) {
  return {static_cast<int>(typed.month), static_cast<int>(typed.day),
          static_cast<int>(WorkingYear(typed.year))};
}

// The day a date names, a day past its month's end counted on.
CivilDate DayOf(const WholeDate& date) {
  return CivilDateOf(CivilDayNumber({.year = date.year, .month = date.month, .day = date.day}));
}

}  // namespace

DateNoteKinds NoteKindsOfAny(const TypedDate& typed) {
  DateNoteKinds kinds = 0;
  // Only a month of 28 to 30 days can be overrun by a day of at most 31.
  if (typed.year < 100) kinds |= static_cast<unsigned>(DateNoteKind::kTwoDigitYear);
  if (typed.day > 28) {
    const WholeDate date = WholeOf(typed);
    if (date.day > DaysInMonth(date.year, date.month))
      kinds |= static_cast<unsigned>(DateNoteKind::kPastMonthEnd);
  }
  return kinds;
}

std::string DateNote(std::string_view what, std::string_view given, const TypedDate& typed,
                     DateNoteKinds kinds) {
  const WholeDate date = WholeOf(typed);
  std::string note(what);
  // Quoted as every message quotes what it repeats: a date padded past a
  // line's worth of blanks, which is taken, by its beginning and length.
  note += ' ';
  note += QuotedText(given);
  note += " is read as ";
  AppendIsoDate(note, DayOf(date));
  if (HasKind(kinds, DateNoteKind::kPastMonthEnd)) {
    const int days = DaysInMonth(date.year, date.month);
    note += ": ";
    note += MonthName(date.month);
    note += ' ';
    note += std::to_string(date.year);
    note += " has ";
    note += std::to_string(days);
    note += " days, and the days past its end count on into ";
    note += MonthName(date.month % 12 + 1);
  }
  if (HasKind(kinds, DateNoteKind::kTwoDigitYear)) {
    // The same month and day a hundred years on, as the user would write it.
    const CivilDate later = DayOf({date.month, date.day, date.year + 100});
    char iso[kMostDateChars];
    // One format, whole: text appended in pieces of 16 to 31 bytes is
    // compiled into overlapping 16-byte constants, and the package's
    // spelling check takes their cut words ("anothe") for misspellings.
    char hint[96];
    const int length = std::snprintf(hint, sizeof hint,
                                     "; write the year in full (%d/%d/%d or %.*s) to mean another "
                                     "century",
                                     later.month, later.day, later.year,
                                     static_cast<int>(WriteIsoDate(iso, later) - iso), iso);
    note.append(hint, static_cast<std::size_t>(length));
  }
  return note;
}

std::string MoreDatesNote(DateNoteKind kind, std::size_t more) {
  std::string note = std::to_string(more);
  note += more == 1 ? " more date" : " more dates";
  if (kind == DateNoteKind::kTwoDigitYear) {
    note += " with a two-digit year ";
    note += more == 1 ? "was" : "were";
    note += " read in the 1900s";
  } else {
    note += more == 1 ? " with a day past the end of its month was"
                      : " with a day past the end of their month were";
    note += " counted on into the next month";
  }
  return note;
}

}  // namespace velquora
