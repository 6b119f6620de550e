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
#include "frontend/scripting/date_notes.h"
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

// The count of lines --NAME asks for, into `count`.
MaybeRefusal TakeCount(std::string_view name, std::string_view text, std::optional<int>& count) {
  const Result<int> value = WholeOptionValue(name, text, 1, std::numeric_limits<int>::max());
  if (!value) return value.refusal();
  count = *value;
  return std::nullopt;
}

// What one option asks for, into `command`. (A function of its own: a
// loop over this switch is more than the checker of optional values can
// follow.)
MaybeRefusal TakeOption(const OptionUse& option, GroupCommand& command) {
  switch (static_cast<GroupOption>(option.id)) {
    case GroupOption::kCsv: command.csv = true; break;
    case GroupOption::kHeader: command.header = true; break;
    case GroupOption::kJson: command.json = true; break;
    case GroupOption::kMatrix: command.matrix = true; break;
    case GroupOption::kTop: return TakeCount("top", option.value, command.top);
    case GroupOption::kBest: return TakeCount("best", option.value, command.best);
    case GroupOption::kWith: command.with = {option.value, option.second}; break;
  }
  return std::nullopt;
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

// Each line of `lines` (each ended by a line feed) a note of its own.
void NoteLines(std::string_view lines, CommandIo& io) {
  for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos;) {
    io.Note(lines.substr(0, end));
    lines.remove_prefix(end + 1);
  }
}

ReadPeople Read(const GroupCommand& command, CommandIo& io, GroupPeople& people) {
  ReadPeople read;
  const std::string_view typing =
      command.csv ? "people from the terminal, one a line, as CSV; Ctrl+D to end"
                  : "people from the terminal, one a line, divided by a tab; Ctrl+D to end";
  read.complete = io.ReadLines(command.files, BatchCompare::kMaxLineBytes, typing,
                               [&](const InputLine& line) {
                                 if (const MaybeRefusal why = people.Take(line)) {
                                   io.Refuse(*why);
                                   read.complete = false;
                                 }
                                 NoteLines(people.TakeNotes(), io);
                                 read.too_many =
                                     command.matrix && people.size() > kMostMatrixPeople;
                                 return !read.too_many;
                               }) &&
                  read.complete;
  NoteLines(people.ClosingNotes(), io);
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

// Pairs' lines as compare's batch writes them, each pair given in the
// order of its line. Each side was taken alone as ComparePair takes a
// pair's, so that every pair of them is one it takes.
class PairLines {
 public:
  PairLines(const GroupCommand& command, const GroupPeople& people, CommandIo& io)
      : people_(people),
        io_(io),
        format_(command.json  ? BatchFormat::kJsonLines
                : command.csv ? BatchFormat::kCsv
                              : BatchFormat::kTabSeparated) {
    if (command.header) io.out() += BatchHeader(format_);
    // A group small enough to write many lines a person keeps its sides
    // read; a larger one reads a person again for each line, but the first
    // person of a line once for all of theirs.
    if (people.size() > kMostKeptSides) return;
    sides_.reserve(people.size());
    for (std::size_t person = 0; person < people.size(); ++person)
      sides_.push_back(people.Side(person));
  }

  // The line of two of the group; false once the output has failed.
  bool Write(std::uint32_t first, std::uint32_t second) {
    if (first_person_ != first) {
      first_side_ = SideOf(first);
      first_person_ = first;
    }
    return Write(first_side_, second);
  }
  // The line of someone from outside with one of the group.
  bool Write(const PairSide& first, std::uint32_t second) {
    AppendBatchResult(io_.out(), format_, PairOfSides(first, SideOf(second)));
    return io_.FlushIfFull();
  }
  // The line of `first` with each of `partners` in turn, the texts of those
  // a few lines ahead fetched meanwhile: they lie all over a large group.
  template <typename First>
  bool WriteEach(const First& first, std::span<const std::uint32_t> partners) {
    for (std::size_t k = 0; k < partners.size(); ++k) {
      if (k + 2 * kLookAhead < partners.size()) people_.PrefetchPlace(partners[k + 2 * kLookAhead]);
      if (k + kLookAhead < partners.size()) people_.Prefetch(partners[k + kLookAhead]);
      if (!Write(first, partners[k])) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint32_t kNobody = std::numeric_limits<std::uint32_t>::max();

  PairSide SideOf(std::uint32_t person) const {
    return sides_.empty() ? people_.Side(person) : sides_[person];
  }

  const GroupPeople& people_;
  CommandIo& io_;
  BatchFormat format_;
  std::vector<PairSide> sides_;
  std::uint32_t first_person_ = kNobody;
  PairSide first_side_;
};

// The pairs the command asks for, ranked.
void WritePairs(const GroupCommand& command, const GroupPeople& people, const PairSide* with,
                CommandIo& io) {
  PairLines lines(command, people, io);
  const GapClasses classes;
  const GapIndex index(people.days());
  const std::size_t top = command.top ? static_cast<std::size_t>(*command.top) : kAll;
  if (with != nullptr) {
    WalkPartners(
        index, classes, GroupDayOf(with->counted), std::nullopt, top,
        [&](std::span<const std::uint32_t> partners) { return lines.WriteEach(*with, partners); });
    return;
  }
  if (command.best) {
    const auto best = static_cast<std::size_t>(*command.best);
    bool more = true;
    for (std::uint32_t person = 0; person < people.size() && more; ++person) {
      WalkPartners(index, classes, people.days()[person], person, best,
                   [&](std::span<const std::uint32_t> partners) {
                     return more = lines.WriteEach(person, partners);
                   });
    }
    return;
  }
  std::size_t left = top;
  WalkRanking(index, classes, [&](std::uint32_t first, std::uint32_t second) {
    return lines.Write(first, second) && --left > 0;
  });
}

}  // namespace

Result<GroupCommand> ParseGroup(const OptionWords& words) {
  GroupCommand command;
  for (const OptionUse& option : words.options) {
    if (MaybeRefusal refused = TakeOption(option, command)) return *refused;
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
    if (const DateNoteKinds kinds = NoteKindsOf(date->numbers); kinds != 0)
      io.Note(DateNote("--with date", command.with->date, date->numbers, kinds));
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
