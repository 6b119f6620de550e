// Why a date is refused, for the commands that explain a refusal rather than
// ask again: the checker's rules, each said in words, and dates written as
// ISO 8601 (YYYY-MM-DD), which scripts exchange. The checker alone decides
// what it accepts; these only say why it did not.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"
#include "dates/typed_date.h"

namespace velquora {

// Why the checker refuses a text that has no blanks or tabs left: the first
// of its tests that fails, in words ("there is no month 13"), and what to
// write instead where the text reads as a date written another way: day
// first ("there is no month 15; dates are month first: did you mean
// 9/15/1943?") or without separators ("...; write it as 9/15/1943 or
// 1943-09-15"). For a text the checker accepts, an empty string.
std::string WhyCheckerRefuses(std::string_view cleaned);

// Whether a text is meant as an ISO date: four or five digits, then "-".
// No date the checker accepts for a counted year starts that way, since its
// first field is the month.
bool LooksLikeIsoDate(std::string_view cleaned);

// An ISO 8601 calendar date, YYYY-MM-DD, its year in full (four or five
// digits) and its day one its month has; or why not ("there is no month 13",
// "February 1950 has 28 days", a year outside 1753 to 47686).
Result<TypedDate> ReadIsoDate(std::string_view cleaned);

}  // namespace velquora
