// `velquora group`: the people of files, one a line, every pair of them
// ranked by its average, or the best matches of each, or everyone against
// one person, or a table of the averages.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "frontend/scripting/command_io.h"
#include "frontend/scripting/option_table.h"

namespace velquora {

enum class GroupOption : int { kCsv, kHeader, kJson, kTop, kBest, kWith, kMatrix };

// The most people --matrix takes.
inline constexpr std::size_t kMostMatrixPeople = 2000;

struct GroupCommand {
  bool csv = false;     // the people as CSV, and (unless json) the output
  bool header = false;  // each input's first line that holds something is a header
  bool json = false;
  std::optional<int> top;   // the first K pairs of the ranking (with `with`: of its ranking)
  std::optional<int> best;  // each person's K best matches
  struct Person {
    std::string_view name, date;  // as given
  };
  std::optional<Person> with;  // everyone against this person
  bool matrix = false;
  // The files to read ("-" for standard input; none: standard input).
  std::vector<std::string_view> files;
};

// The command the words ask for, or the usage error they make.
Result<GroupCommand> ParseGroup(const OptionWords& words);

// Reads the people and writes what the command asks for; the exit status.
int RunGroup(const GroupCommand& command, CommandIo& io);

}  // namespace velquora
