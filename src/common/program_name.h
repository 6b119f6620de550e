// The program's name: what its help and its usage forms call it, and what
// begins every line it says on standard error.
#pragma once

#include <string_view>

namespace velquora {

inline constexpr std::string_view kProgramName = "velquora";

}  // namespace velquora
