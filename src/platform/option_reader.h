// The words of a command line read as GNU programs read them, with libc's
// getopt_long: long options abbreviated to any unique prefix, `--name=value`
// and `--name value`, short options bundled (`-hV`), options and operands in
// any order, `--` ending the options, and getopt's wording for every usage
// error. An option of two values (`--with NAME DATE`) takes the word after
// its first value as its second.
#pragma once

#include <span>
#include <string_view>

#include "common/result.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

// Reads `words` (those after the program's or the command's name) against
// `table`. Refused, a usage error, with a line in getopt's words
// ("unrecognized option '--bogus'", "invalid option -- 'x'", "option
// '--from' requires an argument"...), control bytes of the words shown as
// \xNN.
Result<OptionWords> ReadOptions(std::span<const std::string_view> words,
                                std::span<const OptionEntry> table);

}  // namespace velquora
