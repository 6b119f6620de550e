// Turns a typed birth date ("9/15/43", "09-15-1943") into month, day and year
// numbers. Works on the fields of DriverState; writes nothing anywhere else.
#pragma once

#include <string>
#include <string_view>

#include "common/driver_state.h"

namespace velquora {

inline constexpr std::string_view kBadDateMessage = "* * * BAD DATE INPUT * * *";
inline constexpr std::string_view kSplitterName = "parser-a";

// The text without its blanks and tabs; every other character keeps its place.
std::string RemoveBlanks(std::string_view text);

// Value of a field text: an optional "-" and the digits after it, read as a
// decimal number up to the first other character and rounded once to the
// nearest single; 0 when the text does not start that way. A value beyond the
// single range gives an infinity of its sign.
float FieldValue(std::string_view text);

// Date checker: cleans DateText of blanks and tabs, then tests it. Accepted
// exactly when DateError is "" afterwards.
void CheckDate(DriverState& state);

// Date splitter: reads the numbers out of an already accepted DateText.
// Sets DateError to "parser-a" only when it fails.
void SplitDate(DriverState& state);

}  // namespace velquora
