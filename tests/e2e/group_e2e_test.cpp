// velquora group against compare --batch fed every pair of the same people:
// a group is generated (shared birthdays written in other forms, dates at
// both ends of the calendar, names of every kind, bad lines of every
// kind), compare --batch gives the average of every pair of its person
// lines, the pairs each mode asks for are sorted by the rule (highest
// average first, then input order), compare --batch writes those pairs,
// and the group's output must be the same bytes. Its refusals must name
// each bad line by file and number, with the batch's own reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

// What a date was read as (a two-digit year, a day past its month's end),
// or how many more were: a note on standard error, not a line refused.
bool IsDateNote(const std::string& line) {
  static const std::regex kMore("velquora: [0-9]+ more dates? with .*");
  return line.find("' is read as ") != std::string::npos || std::regex_match(line, kMore);
}

enum class Form { kTabs, kCsv, kJson };  // kJson reads tabs

bool CsvInput(Form form) {
  return form == Form::kCsv;
}

std::vector<std::string> FormOptions(Form form) {
  if (form == Form::kCsv) return {"--csv"};
  if (form == Form::kJson) return {"--json"};
  return {};
}

// A field as RFC 4180 writes it: quoted when it must be, or always.
std::string CsvField(const std::string& text, bool always = false) {
  if (!always && text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

struct Person {
  std::string name, date;  // the fields as the line holds them, unquoted
};

// A line of the group's input, and what it is.
struct Line {
  std::string text;              // without its line feed
  std::optional<Person> person;  // a line of two fields
  bool refused = false;          // said on standard error
};

// The lines of a group of `count` people that can be taken, with bad
// people and lines that are no person among them.
class GroupMaker {
 public:
  GroupMaker(std::size_t count, bool csv, unsigned seed) : csv_(csv), random_(seed) {
    std::vector<Line> junk = {
        {"# a comment\tof two fields", {}, false},
        {"", {}, false},
        {"only one field", {}, true},
        {Joined({"Ann", "1/1/50", "Bob"}), {}, true},
        {Joined({std::string(5000, 'x'), "1/1/50"}), {}, true},
    };
    if (csv_) junk.push_back({"\"open,1/1/50", {}, true});
    // Bad people: a date the calendar cannot count, one the checker
    // refuses, a name code page 437 lacks, a name too long for a prompt.
    const std::vector<Person> bad = {{"Early", "1/1/1700"},
                                     {"Month", "13/1/50"},
                                     {"Snow\xe2\x98\x83", "2/2/1960"},
                                     {std::string(256, 'n'), "3/3/1970"}};
    // The bad lines spread among the people, a comment first of all, the
    // rest after the last person where there are few.
    std::vector<Line> others = {junk.front()};
    for (std::size_t k = 0; k < std::max(bad.size(), junk.size()); ++k) {
      if (k < bad.size()) others.push_back(PersonLine(bad[k], true));
      if (k + 1 < junk.size()) others.push_back(junk[k + 1]);
    }
    std::size_t next = 0;
    lines_.push_back(others[next++]);
    for (std::size_t k = 0; k < count; ++k) {
      lines_.push_back(PersonLine(GoodPerson(k)));
      while (next < others.size() && next * count <= (k + 1) * others.size() / 2)
        lines_.push_back(others[next++]);
    }
    while (next < others.size())
      lines_.push_back(others[next++]);
  }

  const std::vector<Line>& lines() const { return lines_; }

  std::string Joined(const std::vector<std::string>& fields) const {
    std::string text;
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) text += csv_ ? "," : "\t";
      text += csv_ ? CsvField(fields[k]) : fields[k];
    }
    return text;
  }

 private:
  Line PersonLine(const Person& person, bool refused = false) {
    Line line{Joined({person.name, person.date}), person, refused};
    if (pick(0, 5) == 0) line.text += '\r';
    return line;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  Person GoodPerson(std::size_t k) {
    static const char* kNames[] = {
        "Ann",
        "Bob",
        "Zo\xc3\xab",
        "Jos\xc3\xa9",
        "O'Neil",
        "Doe, Jo",
        "Al \"Bud\" Ray",
        "Esc\033ape",           // a control byte: shown as its glyph
        "\xe2\x98\xba Smiley",  // a control code's glyph: escaped in JSON
        ""};
    std::string name = kNames[pick(0, 9)];
    if (!name.empty()) name += " " + std::to_string(k);
    // A third share the birthday of someone before them, written anew.
    if (!days_.empty() && pick(0, 2) == 0) {
      const auto [year, month, day] =
          days_[static_cast<std::size_t>(pick(0, static_cast<int>(days_.size()) - 1))];
      return {name, Written(year, month, day)};
    }
    int year = pick(1930, 2020);
    switch (pick(0, 5)) {
      case 0: year = pick(1753, 1760); break;
      case 1: year = pick(47680, 47686); break;
      case 2: year = pick(1753, 47686); break;
      default: break;
    }
    const int month = pick(1, 12), day = pick(1, 28);
    days_.push_back({year, month, day});
    return {name, Written(year, month, day)};
  }

  // A date in one of the forms every command reads.
  std::string Written(int year, int month, int day) {
    const auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
    const std::string y = std::to_string(year), m = std::to_string(month), d = std::to_string(day);
    const bool short_year = year >= 1900 && year <= 1999;
    switch (pick(0, 5)) {
      case 0: return m + "/" + d + "/" + (short_year ? y.substr(2) : y);
      case 1: return two(month) + "-" + two(day) + "-" + y;
      case 2: return " " + m + " / " + d + " / " + y + " ";
      case 3: return "\"" + m + "/" + d + "/" + y + "\"";
      case 4:
        return std::string(year < 10000 ? 4 - y.size() : 0, '0') + y + "-" + two(month) + "-" +
               two(day);
      default: return m + "-" + d + "/" + y;
    }
  }

  bool csv_;
  std::mt19937 random_;
  std::vector<std::tuple<int, int, int>> days_;
  std::vector<Line> lines_;
};

// Lines of text, the line feeds gone.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// compare --batch on the pairs, each a line of theirs with its first
// person first: its standard output, and the reason of each line it
// skipped, by the pair's place.
struct Batch {
  std::string out;
  std::map<std::size_t, std::string> skipped;
};

Batch RunBatch(const std::vector<std::pair<const Person*, const Person*>>& pairs, Form form,
               bool must_take_all) {
  TempDir dir;
  const bool csv = CsvInput(form);
  {
    std::ofstream input(dir.File("pairs"), std::ios::binary);
    for (const auto& [first, second] : pairs) {
      // CSV fields always quoted, so that no name starting with # makes
      // the line a comment.
      const std::vector<std::string> fields = {first->name, first->date, second->name,
                                               second->date};
      std::string line;
      for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) line += csv ? "," : "\t";
        line += csv ? CsvField(fields[k], true) : fields[k];
      }
      input << line << '\n';
    }
  }
  std::vector<std::string> args = {"compare", "--batch"};
  for (const std::string& option : FormOptions(form))
    args.push_back(option);
  args.push_back(dir.File("pairs"));
  const CommandRun run = RunCommand(ProgramUnderTest(), args, "/dev/null", {}, dir.File("out"));
  Batch batch{ReadFile(dir.File("out")), {}};
  const std::string lead = "velquora: " + dir.File("pairs") + ":";
  for (const std::string& line : LinesOf(run.err)) {
    if (IsDateNote(line)) continue;
    EXPECT_TRUE(line.starts_with(lead)) << line;
    const std::size_t colon = line.find(':', lead.size());
    batch.skipped[std::stoul(line.substr(lead.size(), colon - lead.size())) - 1] =
        line.substr(colon + 2);
  }
  if (must_take_all) {
    EXPECT_TRUE(batch.skipped.empty()) << run.err.substr(0, 300);
  }
  EXPECT_EQ(run.status, batch.skipped.empty() ? 0 : 1);
  return batch;
}

// The group as compare --batch sees it: the people of the person lines,
// each one's reason when it cannot be taken, and every pair's average, the
// person of `with` (not in the group) last.
class Oracle {
 public:
  Oracle(const std::vector<Line>& lines, const Person& with) {
    for (const Line& line : lines) {
      if (line.person && line.text.size() <= 4096) people_.push_back(*line.person);
    }
    people_.push_back(with);
    const std::size_t n = people_.size();
    // Each pair once, the earlier first, its person with themself too: a
    // pair's figures are the same whichever of the two comes first.
    std::vector<std::pair<const Person*, const Person*>> pairs;
    for (std::size_t first = 0; first < n; ++first) {
      for (std::size_t second = first; second < n; ++second)
        pairs.emplace_back(&people_[first], &people_[second]);
    }
    const Batch batch = RunBatch(pairs, Form::kTabs, false);
    const std::vector<std::string> out = LinesOf(batch.out);
    averages_.assign(n * n, std::nullopt);
    std::size_t next = 0, k = 0;
    for (std::size_t first = 0; first < n; ++first) {
      for (std::size_t second = first; second < n; ++second, ++k) {
        const auto skipped = batch.skipped.find(k);
        if (first == second) {
          reasons_.push_back(skipped == batch.skipped.end() ? "" : skipped->second);
          if (skipped == batch.skipped.end()) valid_.push_back(first);
        }
        if (skipped != batch.skipped.end()) continue;
        const std::string& line = out.at(next++);
        averages_[first * n + second] = averages_[second * n + first] =
            std::stod(line.substr(line.rfind('\t') + 1));
      }
    }
    EXPECT_EQ(next, out.size());
    EXPECT_EQ(valid_.back(), n - 1) << "the --with person is taken";
    valid_.pop_back();
    // Each pair's place among the averages there are, highest first: the
    // sorting key, a bucket of a few hundred.
    std::vector<double> distinct;
    for (const std::optional<double>& average : averages_) {
      if (average) distinct.push_back(*average);
    }
    std::ranges::sort(distinct, std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    buckets_ = distinct.size();
    ranks_.assign(n * n, 0);
    for (std::size_t k = 0; k < n * n; ++k) {
      if (averages_[k]) {
        ranks_[k] = static_cast<std::uint16_t>(
            std::ranges::lower_bound(distinct, *averages_[k], std::greater<>()) - distinct.begin());
      }
    }
  }

  const Person& person(std::size_t k) const { return people_[k]; }
  const Person& with() const { return people_.back(); }
  std::size_t with_index() const { return people_.size() - 1; }
  // The people that can be taken, in input order.
  const std::vector<std::size_t>& valid() const { return valid_; }
  // The batch's reason for a person's line with them twice: "date of birth 1 '...': why".
  const std::string& reason(std::size_t k) const { return reasons_[k]; }

  using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

  // Every pair, sorted by the rule (once: it is asked for often).
  const Pairs& Ranking() const {
    if (ranking_.empty()) {
      for (std::size_t a = 0; a < valid_.size(); ++a) {
        for (std::size_t b = a + 1; b < valid_.size(); ++b)
          ranking_.emplace_back(valid_[a], valid_[b]);
      }
      ranking_ = Sorted(ranking_);
    }
    return ranking_;
  }
  Pairs Best(std::size_t count) const {
    Pairs all;
    for (const std::size_t person : valid_) {
      Pairs mine;
      for (const std::size_t other : valid_) {
        if (other != person) mine.emplace_back(person, other);
      }
      mine = Sorted(mine);
      mine.resize(std::min(mine.size(), count));
      all.insert(all.end(), mine.begin(), mine.end());
    }
    return all;
  }
  Pairs With() const {
    Pairs pairs;
    for (const std::size_t other : valid_)
      pairs.emplace_back(with_index(), other);
    return Sorted(pairs);
  }

  // The lines compare --batch writes for the pairs.
  std::string Written(const Pairs& pairs, Form form) const {
    std::vector<std::pair<const Person*, const Person*>> people;
    for (const auto& [first, second] : pairs)
      people.emplace_back(&people_[first], &people_[second]);
    return RunBatch(people, form, true).out;
  }

 private:
  // By average, highest first, keeping the order given among equals: a
  // bucket an average.
  Pairs Sorted(const Pairs& pairs) const {
    std::vector<Pairs> buckets(buckets_);
    for (const auto& pair : pairs)
      buckets[ranks_[pair.first * people_.size() + pair.second]].push_back(pair);
    Pairs sorted;
    sorted.reserve(pairs.size());
    for (const Pairs& bucket : buckets)
      sorted.insert(sorted.end(), bucket.begin(), bucket.end());
    return sorted;
  }

  std::vector<Person> people_;
  std::vector<std::optional<double>> averages_;
  std::vector<std::uint16_t> ranks_;  // by pair, as averages_
  std::size_t buckets_ = 0;
  std::vector<std::string> reasons_;
  std::vector<std::size_t> valid_;
  mutable Pairs ranking_;
};

// The table --matrix must give, from compare --batch's lines of each pair
// and of each person with themself: the first name of the latter, the
// average of each other pair.
std::string Matrix(const Oracle& oracle, Form form) {
  const std::vector<std::size_t>& people = oracle.valid();
  const std::size_t n = people.size();
  Oracle::Pairs pairs;
  for (std::size_t row = 0; row < n; ++row) {
    for (std::size_t column = row; column < n; ++column)
      pairs.emplace_back(people[row], people[column]);
  }
  const std::vector<std::string> written = LinesOf(oracle.Written(pairs, form));
  // The line of a pair in either order, the same average.
  std::vector<const std::string*> lines(n * n);
  std::size_t next = 0;
  for (std::size_t row = 0; row < n; ++row) {
    for (std::size_t column = row; column < n; ++column)
      lines[row * n + column] = lines[column * n + row] = &written[next++];
  }
  const char divider = form == Form::kCsv ? ',' : '\t';
  // The first field of a line as written, quotes and all.
  auto first_field = [divider](const std::string& line) {
    if (divider == '\t' || line.front() != '"') return line.substr(0, line.find(divider));
    std::size_t close = 1;
    while ((close = line.find('"', close)) + 1 < line.size() && line[close + 1] == '"')
      close += 2;
    return line.substr(0, close + 1);
  };
  std::string table;
  for (std::size_t k = 0; k < n; ++k)
    table += divider + first_field(*lines[k * n + k]);
  table += '\n';
  for (std::size_t row = 0; row < n; ++row) {
    table += first_field(*lines[row * n + row]);
    for (std::size_t column = 0; column < n; ++column) {
      const std::string& line = *lines[row * n + column];
      table += divider;
      if (column != row) table += line.substr(line.rfind(divider) + 1);
    }
    table += '\n';
  }
  return table;
}

// The group's input as files: the lines cut into `parts` pieces, the middle
// one standard input when there are three.
struct GroupFiles {
  std::vector<std::string> operands;
  std::string standard_input = "/dev/null";
  // By line of the group: where a refusal names it ("a.tsv:7", "line 3").
  std::vector<std::string> places;
};

GroupFiles WriteGroup(const TempDir& dir, const std::vector<Line>& lines, std::size_t parts,
                      const std::string& header) {
  GroupFiles files;
  const std::size_t per_part = (lines.size() + parts - 1) / parts;
  for (std::size_t part = 0; part < parts; ++part) {
    const bool standard_input = parts == 3 && part == 1;
    const std::string path = dir.File("people" + std::to_string(part));
    files.operands.push_back(standard_input ? "-" : path);
    if (standard_input) files.standard_input = path;
    std::ofstream out(path, std::ios::binary);
    std::size_t number = 0;
    if (!header.empty()) {  // each input has its own
      out << header << '\n';
      ++number;
    }
    for (std::size_t k = part * per_part; k < std::min(lines.size(), (part + 1) * per_part); ++k) {
      out << lines[k].text << (k + 1 == lines.size() ? "" : "\n");  // the last without its end
      ++number;
      files.places.push_back((standard_input ? "line " : path + ":") + std::to_string(number));
    }
  }
  return files;
}

Oracle::Pairs First(const Oracle::Pairs& pairs, std::size_t count) {
  return Oracle::Pairs(pairs.begin(),
                       pairs.begin() + static_cast<std::ptrdiff_t>(std::min(pairs.size(), count)));
}

// The modes a check runs, so that a large group's can be shared out.
enum Modes : unsigned {
  kCut = 1,      // --top (with --header too), --best 3, --with --top
  kRanking = 2,  // every pair
  kOthers = 4,   // --best 1, --best with everyone, --with, --matrix
  kEveryMode = kCut | kRanking | kOthers,
};

struct Mode {
  unsigned group;
  std::vector<std::string> options;
  std::function<std::string()> expected;
};

// Runs the modes of the group in the form and holds its output to the
// batch's; its refusals to the bad lines.
void CheckGroup(std::size_t count, Form form, std::size_t parts, unsigned which) {
  const GroupMaker maker(count, CsvInput(form), static_cast<unsigned>(count * 3 + 7));
  const Person with = {"With Me", "1/1/1970"};
  const Oracle oracle(maker.lines(), with);
  ASSERT_EQ(oracle.valid().size(), count);
  TempDir dir;
  const std::string header = form == Form::kCsv ? "name,date" : "name\tdate";
  std::vector<std::string> header_args = {"compare", "--batch", "--header"};
  for (const std::string& option : FormOptions(form))
    header_args.push_back(option);
  const std::string batch_header = RunVelquora(header_args).out;
  const std::size_t pairs = count * (count - 1) / 2;
  // Cuts that fall inside a class of equal averages, small enough to leave
  // the whole ranking to its own mode.
  const std::size_t third = std::min<std::size_t>(pairs / 3 + 1, 20000);
  const std::size_t half = std::min<std::size_t>(pairs / 2 + 1, 30001);
  std::vector<Mode> modes = {
      {kCut, {"--top", "1"}, [&] { return oracle.Written(First(oracle.Ranking(), 1), form); }},
      {kCut,
       {"--top", std::to_string(third)},
       [&] { return oracle.Written(First(oracle.Ranking(), third), form); }},
      {kCut, {"--best", "3"}, [&] { return oracle.Written(oracle.Best(3), form); }},
      {kCut,
       {"--with", with.name, with.date, "--top", "7"},
       [&] { return oracle.Written(First(oracle.With(), 7), form); }},
      {kRanking, {}, [&] { return oracle.Written(oracle.Ranking(), form); }},
      {kCut,
       {"--header", "--top", std::to_string(half)},
       [&] { return batch_header + oracle.Written(First(oracle.Ranking(), half), form); }},
      {kOthers, {"--best", "1"}, [&] { return oracle.Written(oracle.Best(1), form); }},
      {kOthers,
       {"--with", with.name, with.date},
       [&] { return oracle.Written(oracle.With(), form); }},
  };
  // Everyone's every other: as many lines as two rankings.
  if (count <= 50) {
    modes.push_back({kOthers, {"--best", std::to_string(count + 1)}, [&] {
                       return oracle.Written(oracle.Best(count + 1), form);
                     }});
  }
  if (form != Form::kJson) {
    modes.push_back({kOthers, {"--matrix"}, [&] { return Matrix(oracle, form); }});
  }
  std::erase_if(modes, [which](const Mode& mode) { return (mode.group & which) == 0; });
  for (const Mode& mode : modes) {
    std::string described;
    for (const std::string& option : mode.options)
      described += option + " ";
    SCOPED_TRACE(described);
    const bool with_header = std::ranges::find(mode.options, "--header") != mode.options.end();
    const GroupFiles files = WriteGroup(dir, maker.lines(), parts, with_header ? header : "");
    std::vector<std::string> args = {"group"};
    for (const std::string& option : FormOptions(form))
      args.push_back(option);
    args.insert(args.end(), mode.options.begin(), mode.options.end());
    args.insert(args.end(), files.operands.begin(), files.operands.end());
    const CommandRun run =
        RunCommand(ProgramUnderTest(), args, files.standard_input, {}, dir.File("group.out"));
    const std::string out = ReadFile(dir.File("group.out"));
    const std::string expected = mode.expected();
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "the first difference at byte "
                                 << std::ranges::mismatch(out, expected).in1 - out.begin();
    EXPECT_EQ(run.status, 1);
    // Each bad line by its place, a bad person with the batch's reason
    // for their side.
    std::vector<std::string> refusals;
    std::size_t person = 0;
    for (std::size_t k = 0; k < maker.lines().size(); ++k) {
      const Line& line = maker.lines()[k];
      const bool taken_as_person = line.person && line.text.size() <= 4096;
      std::string reason;
      if (taken_as_person) {
        reason = oracle.reason(person++);
        for (const char* side : {"name 1 ", "date of birth 1 "}) {
          if (reason.starts_with(side)) reason.erase(reason.find(" 1 "), 2);
        }
      }
      if (line.refused) refusals.push_back("velquora: " + files.places[k] + ": " + reason);
    }
    std::vector<std::string> said = LinesOf(run.err);
    std::erase_if(said, IsDateNote);
    ASSERT_EQ(said.size(), refusals.size()) << run.err;
    for (std::size_t k = 0; k < said.size(); ++k)
      EXPECT_TRUE(said[k].starts_with(refusals[k])) << said[k] << "\nnot " << refusals[k];
  }
}

TEST(GroupE2e, OneAndTwoPeopleInEveryForm) {
  for (const Form form : {Form::kTabs, Form::kCsv, Form::kJson}) {
    for (const std::size_t count : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(count) + " people, form " +
                   std::to_string(static_cast<int>(form)));
      CheckGroup(count, form, 1, kEveryMode);
    }
  }
}

TEST(GroupE2e, FiftyPeopleInThreeInputsInEveryForm) {
  for (const Form form : {Form::kTabs, Form::kCsv, Form::kJson}) {
    SCOPED_TRACE(static_cast<int>(form));
    CheckGroup(50, form, 3, kEveryMode);
  }
}

// Two thousand, the most --matrix takes, in tests of their own: each one
// compares some millions of pairs twice.
TEST(GroupE2e, TwoThousandPeopleRankedTabSeparated) {
  CheckGroup(2000, Form::kTabs, 1, kCut | kRanking);
}

TEST(GroupE2e, TwoThousandPeopleEachOnesBestAndTheTableTabSeparated) {
  CheckGroup(2000, Form::kTabs, 1, kOthers);
}

TEST(GroupE2e, TwoThousandPeopleCsv) {
  CheckGroup(2000, Form::kCsv, 2, kCut | kOthers);
}

TEST(GroupE2e, TwoThousandPeopleJson) {
  CheckGroup(2000, Form::kJson, 1, kCut);
}

}  // namespace
}  // namespace velquora::e2e
