// Turns a typed birth date ("9/15/43", "09-15-1943") into month, day and year
// numbers: the date checker and the splitter, each taking a text and giving
// its numbers or the refusal.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "dates/typed_date.h"

namespace velquora {

inline constexpr std::string_view kBadDateMessage = "* * * BAD DATE INPUT * * *";
inline constexpr std::string_view kSplitterName = "parser-a";

// A date that was read: its numbers and its three field texts, which point
// into the text read and do not outlive it.
struct DateFields {
  TypedDate numbers;
  std::string_view month_text, day_text, year_text;
};

// The text without its blanks and tabs; every other character keeps its place.
std::string RemoveBlanks(std::string_view text);

// Value of a field text: an optional "-" and the digits after it, read as a
// decimal number up to the first other character and rounded once to the
// nearest single; 0 when the text does not start that way. A value beyond the
// single range gives an infinity of its sign.
float FieldValue(std::string_view text);

// The checker's test on a text that has no blanks or tabs left; refused
// with kBadDateMessage.
Result<DateFields> CheckCleanDate(std::string_view cleaned);

// The checker's test on a date as typed, its blanks and tabs ignored; for a
// date without any, nothing is copied.
Result<TypedDate> ReadTypedDate(std::string_view typed);

// The splitter's reading of an already accepted date; refused with
// kSplitterName.
Result<DateFields> SplitDateText(std::string_view text);

}  // namespace velquora
