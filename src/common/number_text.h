// The one text form of a number on screen and printer.
#pragma once

#include <string>

namespace velquora {

// A sign position (blank or "-"), at most 7 significant digits, no "0"
// before a leading point, no trailing zeros, E-notation beyond 7 digits:
// 0 -> " 0", 56.66f -> " 56.66", 0.5 -> " .5", 1e7 -> " 1E+07".
std::string NumberText(float value);

// A number as written on screen and printer: its NumberText and one blank.
std::string NumberItem(float value);

}  // namespace velquora
