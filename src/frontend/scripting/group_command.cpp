#include "frontend/scripting/group_command.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "compat/cycles.h"
#include "compat/gap_classes.h"
#include "frontend/console/program_exit.h"
#include "frontend/scripting/batch_compare.h"
#include "frontend/scripting/command_words.h"
#include "frontend/scripting/group_people.h"
#include "frontend/scripting/group_ranking.h"
#include "frontend/scripting/pair_report.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// The most people whose sides are kept read while their pairs are written:
// some 5 MiB of them, and every pair of that many is more lines than
// anyone asks for.
constexpr std::size_t kMostKeptSides = std::size_t{1} << 16;

// How many partners ahead a person's texts are fetched.
constexpr std::size_t kLookAhead = 8;

Refusal Exclusive(std::string_view first, std::string_view second) {
  return Refusal{"options '--" + std::string(first) + "' and '--" + std::string(second) +
                 "' exclude each other"};
}

// The options that cannot go together: the table is a form of its own, and
// each person's best matches are no ranking to cut or to hold against one.
MaybeRefusal CheckExclusions(const GroupCommand& command) {
  if (command.matrix) {
    const std::pair<bool, std::string_view> others[] = {{command.json, "json"},
                                                        {command.top.has_value(), "top"},
                                                        {command.best.has_value(), "best"},
                                                        {command.with.has_value(), "with"}};
    for (const auto& [given, name] : others) {
      if (given) return Exclusive("matrix", name);
    }
  }
  if (command.best && command.top) return Exclusive("best", "top");
  if (command.best && command.with) return Exclusive("best", "with");
  return std::nullopt;
}

struct ReadPeople {
  bool complete = true;  // every file read, no line skipped
  bool too_many = false;
};

ReadPeople Read(const GroupCommand& command, CommandIo& io, GroupPeople& people) {
  ReadPeople read;
  read.complete = io.ReadLines(command.files, BatchCompare::kMaxLineBytes,
                               [&](const InputLine& line) {
                                 if (const MaybeRefusal why = people.Take(line)) {
                                   io.Refuse(*why);
                                   read.complete = false;
                                 }
                                 read.too_many =
                                     command.matrix && people.size() > kMostMatrixPeople;
                                 return !read.too_many;
                               }) &&
                  read.complete;
  return read;
}

// A name as the batch writes it, in a cell of the table.
void AppendNameCell(std::string& out, std::string_view name, bool csv) {
  const NameTraits traits = TakeNameOf("name", name).value();
  if (!csv) return AppendShownName(out, name, traits);
  std::string shown;
  AppendShownName(shown, name, traits);
  AppendCsvField(out, shown);
}

// A row and a column a person: the names, and each pair's average as the
// batch writes it, none where a person meets themself.
void WriteMatrix(const GroupPeople& people, bool csv, CommandIo& io) {
  const char divider = csv ? ',' : '\t';
  for (std::size_t person = 0; person < people.size(); ++person) {
    io.out() += divider;
    AppendNameCell(io.out(), people.name(person), csv);
  }
  io.out() += '\n';
  const std::span<const std::int32_t> days = people.days();
  for (std::size_t row = 0; row < people.size() && io.FlushIfFull(); ++row) {
    std::string& out = io.out();
    AppendNameCell(out, people.name(row), csv);
    for (std::size_t column = 0; column < people.size(); ++column) {
      out += divider;
      if (column == row) continue;
      AppendAverageDigits(
          out, CompareDayCounts(static_cast<float>(days[row]), static_cast<float>(days[column])));
    }
    out += '\n';
  }
}

// The pairs the command asks for, each a line as compare's batch writes it
// for the pair given in that order.
void WritePairs(const GroupCommand& command, const GroupPeople& people, const PairSide* with,
                CommandIo& io) {
  const BatchFormat format = command.json  ? BatchFormat::kJsonLines
                             : command.csv ? BatchFormat::kCsv
                                           : BatchFormat::kTabSeparated;
  if (command.header) io.out() += BatchHeader(format);
  // Each side was taken alone as ComparePair takes a pair's, so every pair
  // of them is one it takes. A group small enough to write many lines a
  // person keeps its sides read; a larger one reads a person again for each
  // line, but the first person of a line once for all of theirs.
  std::vector<PairSide> sides;
  if (people.size() <= kMostKeptSides) {
    sides.reserve(people.size());
    for (std::size_t person = 0; person < people.size(); ++person)
      sides.push_back(people.Side(person));
  }
  auto side_of = [&](std::uint32_t person) {
    return sides.empty() ? people.Side(person) : sides[person];
  };
  std::optional<std::uint32_t> first_person;
  PairSide first_side;
  auto write = [&](std::uint32_t first, std::uint32_t second) {
    if (first_person != first) {
      first_side = side_of(first);
      first_person = first;
    }
    AppendBatchResult(io.out(), format, PairOfSides(first_side, side_of(second)));
    return io.FlushIfFull();
  };
  const GapClasses classes;
  const GapIndex index(people.days());
  const std::size_t top = command.top ? static_cast<std::size_t>(*command.top) : kAll;
  // Each class's partners in turn, the texts of those a few lines ahead
  // fetched while a line is written: they lie all over the group.
  auto write_all = [&](std::span<const std::uint32_t> partners, auto write_one) {
    for (std::size_t k = 0; k < partners.size(); ++k) {
      if (k + 2 * kLookAhead < partners.size()) people.PrefetchPlace(partners[k + 2 * kLookAhead]);
      if (k + kLookAhead < partners.size()) people.Prefetch(partners[k + kLookAhead]);
      if (!write_one(partners[k])) return false;
    }
    return true;
  };
  if (with != nullptr) {
    return WalkPartners(index, classes, GroupDayOf(with->counted), std::nullopt, top,
                        [&](std::span<const std::uint32_t> partners) {
                          return write_all(partners, [&](std::uint32_t partner) {
                            AppendBatchResult(io.out(), format,
                                              PairOfSides(*with, side_of(partner)));
                            return io.FlushIfFull();
                          });
                        });
  }
  if (command.best) {
    bool more = true;
    for (std::uint32_t person = 0; person < people.size() && more; ++person) {
      WalkPartners(
          index, classes, people.days()[person], person, static_cast<std::size_t>(*command.best),
          [&](std::span<const std::uint32_t> partners) {
            return more = write_all(partners,
                                    [&](std::uint32_t partner) { return write(person, partner); });
          });
    }
    return;
  }
  std::size_t left = top;
  WalkRanking(index, classes, [&](std::uint32_t first, std::uint32_t second) {
    return write(first, second) && --left > 0;
  });
}

}  // namespace

Result<GroupCommand> ParseGroup(const OptionWords& words) {
  GroupCommand command;
  constexpr int kMostLines = std::numeric_limits<int>::max();
  for (const OptionUse& option : words.options) {
    switch (static_cast<GroupOption>(option.id)) {
      case GroupOption::kCsv: command.csv = true; break;
      case GroupOption::kHeader: command.header = true; break;
      case GroupOption::kJson: command.json = true; break;
      case GroupOption::kMatrix: command.matrix = true; break;
      case GroupOption::kTop: {
        const Result<int> top = WholeOptionValue("top", option.value, 1, kMostLines);
        if (!top) return top.refusal();
        command.top = *top;
        break;
      }
      case GroupOption::kBest: {
        const Result<int> best = WholeOptionValue("best", option.value, 1, kMostLines);
        if (!best) return best.refusal();
        command.best = *best;
        break;
      }
      case GroupOption::kWith: command.with = {option.value, option.second}; break;
    }
  }
  if (MaybeRefusal refused = CheckExclusions(command)) return *refused;
  command.files = words.operands;
  return command;
}

int RunGroup(const GroupCommand& command, CommandIo& io) {
  // The one person everyone is ranked against, read before any file.
  std::optional<PairSide> with;
  if (command.with) {
    const Result<NameTraits> name = TakeNameOf("--with name", command.with->name);
    if (!name) return io.Refuse(name.refusal());
    const Result<CountedDate> date = EnterBirthDate("--with date", command.with->date);
    if (!date) return io.Refuse(date.refusal());
    with = PairSide{command.with->name, command.with->date, *name, *date};
  }
  GroupPeople people(command.csv, command.header);
  const ReadPeople read = Read(command, io, people);
  if (read.too_many) {
    return io.Refuse(Refusal{"--matrix draws a row and a column a person, for at most " +
                             std::to_string(kMostMatrixPeople) +
                             " people, and the input holds more: --best K gives each person's "
                             "best matches, --top K the best pairs"});
  }
  if (command.matrix) {
    WriteMatrix(people, command.csv, io);
  } else {
    WritePairs(command, people, with ? &*with : nullptr, io);
  }
  return io.Finish(read.complete ? kExitOk : kExitRefused);
}

}  // namespace velquora
