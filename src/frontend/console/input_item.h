// The one item of an answer typed at a prompt that asks for one (a birth
// date, y or n): the dialog's rule, which the scripting commands read their
// dates by as well.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquora {

// The most characters an answer holds: what the line editor takes at a
// prompt, and so what a scripting command takes for a name or a date.
inline constexpr std::size_t kMaxAnswerLength = 255;

// Leading blanks (and tabs and line feeds) skipped, then either a quoted
// text (up to the closing quote or the end of the line, blanks after it
// skipped) or the text up to a comma, its trailing blanks removed. Refused
// when more follows the item: a comma, or anything after a closing quote.
// The item points into `line`.
Result<std::string_view> InputItemOf(std::string_view line);

// The same, copied; nullopt when the answer is refused ("Redo from start").
std::optional<std::string> TakeInputItem(std::string_view line);

}  // namespace velquora
