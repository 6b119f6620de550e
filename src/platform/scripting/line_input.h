// A command's input files read whole, line by line, in order as one stream:
// for a command that keeps what it reads (a group's people), where the
// batch of compare streams its pairs through threads instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "frontend/scripting/command_io.h"

namespace velquora {

// CommandIo::ReadLines on the process: files opened and read with read(2),
// "-" standard input; a file that cannot be opened or read said on standard
// error ("FILE: why", "cannot read FILE: why") and passed over.
bool ReadInputLines(const std::vector<std::string_view>& files, std::size_t longest,
                    const std::function<bool(const InputLine&)>& take);

}  // namespace velquora
