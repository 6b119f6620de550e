// A group read line by line as compare's batch reads its lines, and each
// mode written on a recorded port. That every mode's lines are those of
// compare --batch fed every pair, ranked, is the end-to-end test's to hold
// on large groups; here, the reading, the refusals and a small group's
// answers, written out.
#include "frontend/scripting/group_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/scripting/batch_compare.h"
#include "frontend/scripting/command_table.h"
#include "frontend/scripting/group_people.h"
#include "frontend/scripting/recorded_io.h"

namespace velquora {
namespace {

// Each line alone: the person it gives ("NAME|DATE"), or nothing, or its
// refusal, named by its file and number.
TEST(GroupPeople, ReadLinesAsTheBatchDoes) {
  struct Case {
    bool csv;
    std::string line;
    std::string kept;     // "" for none
    std::string refused;  // after "people:7: "
  };
  const std::string tabs = " expected 2 divided by tabs: NAME, DATE";
  const Case cases[] = {
      {false, "Ann\t9/15/43", "Ann|9/15/43", ""},
      {false, "Ann\t 9 / 15 / 43\r", "Ann| 9 / 15 / 43", ""},
      {false, "\t1943-09-15", "|1943-09-15", ""},
      {false, "Zo\xc3\xab\t\"12/31/1999\"", "Zo\xc3\xab|\"12/31/1999\"", ""},
      // A line that begins with # is a person where it reads as one.
      {false, "# Ann\t9/15/43", "# Ann|9/15/43", ""},
      {false, "# NAME\tDATE", "", ""},
      {false, "#1 fan\t9/15/43\tmore", "", ""},
      {true, "#1 fan,1943-09-15", "#1 fan|1943-09-15", ""},
      {false, "", "", ""},
      {false, "\r", "", ""},
      {false, "Ann 9/15/43", "", "1 field," + tabs},
      {false, "Ann\t9/15/43\tBob", "", "3 fields," + tabs},
      {false, "Ann\t13/1/50", "", "date of birth '13/1/50': there is no month 13"},
      {false, "Ann\t1/1/1700", "",
       "date of birth '1/1/1700': The year 1753 is the earliest this system works."},
      {false, "Snow\xe2\x98\x83\t1/1/50", "", "name 'Snow\xe2\x98\x83': "},
      {false, std::string(4097, 'x'), "", "longer than 4096 bytes"},
      {true, "\"Doe, \"\"Jo\"\"\",1943-09-15", "Doe, \"Jo\"|1943-09-15", ""},
      {true, "Ann,\"9/15/43\"", "Ann|9/15/43", ""},
      {true, "Ann,9/15/43,", "", "3 fields, expected 2 divided by commas: NAME, DATE"},
      {true, "\"Ann,9/15/43", "", "field 1: a quoted field does not end on its line"},
      {true, "Ann\t9/15/43", "", "1 field, expected 2 divided by commas: NAME, DATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    GroupPeople people(c.csv, /*header=*/false);
    const MaybeRefusal refused = people.Take({"people", 7, c.line});
    if (!c.refused.empty()) {
      ASSERT_TRUE(refused.has_value());
      EXPECT_TRUE(refused->text.starts_with("people:7: " + c.refused)) << refused->text;
      EXPECT_EQ(people.size(), 0u);
      continue;
    }
    EXPECT_FALSE(refused.has_value()) << refused->text;
    ASSERT_EQ(people.size(), c.kept.empty() ? 0u : 1u);
    if (people.size() == 1) {
      EXPECT_EQ(std::string(people.name(0)) + "|" + std::string(people.date(0)), c.kept);
    }
  }
  // A comma-separated line read without --csv is hinted at, once.
  {
    GroupPeople commas(false, false);
    EXPECT_EQ(commas.Take({{}, 1, "Ann,9/15/43"})->text,
              "line 1: 1 field, expected 2 divided by tabs: NAME, DATE (comma-separated? use "
              "--csv)");
    EXPECT_EQ(commas.Take({{}, 2, "Bob,12/31/1999"})->text,
              "line 2: 1 field, expected 2 divided by tabs: NAME, DATE");
  }
  // The header is each input's first line that is neither empty nor a
  // comment, whatever it holds; standard input's lines are "line N".
  GroupPeople people(false, /*header=*/true);
  EXPECT_FALSE(people.Take({{}, 1, ""}).has_value());
  EXPECT_FALSE(people.Take({{}, 2, "# people"}).has_value());
  EXPECT_FALSE(people.Take({{}, 3, "NAME\tDATE\tmore"}).has_value());
  EXPECT_EQ(people.Take({{}, 4, "NAME\tDATE\tmore"})->text,
            "line 4: 3 fields, expected 2 divided by tabs: NAME, DATE");
  EXPECT_FALSE(people.Take({{}, 5, "Ann\t9/15/43"}).has_value());
  EXPECT_FALSE(people.Take({"b.tsv", 1, "NAME\tDATE"}).has_value());
  EXPECT_FALSE(people.Take({"b.tsv", 2, "Bob\t12/31/1999"}).has_value());
  // The same file named again is another input, its numbers from 1 again.
  EXPECT_FALSE(people.Take({"b.tsv", 1, "NAME\tDATE"}).has_value());
  EXPECT_FALSE(people.Take({"b.tsv", 2, "Cy\t1/1/1950"}).has_value());
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people.days()[0], 69763);
}

// The README's group: Cy's line refused, Ann and Di born on the same day,
// the ties in input order.
constexpr std::string_view kGroup =
    "Ann\t9/15/43\nBob\t12/31/1999\nCy\t13/1/50\nDi\t1943-09-15\n# a comment\n\nEd\t1/1/50\n";

template <typename Option>
OptionUse Use(Option option, std::string_view value = {}, std::string_view second = {}) {
  return {OptionId(option), value, second};
}

TEST(RunGroup, WritesEachModeOfTheReadmesGroup) {
  struct Case {
    std::vector<OptionUse> options;
    std::string written;
  };
  const Case cases[] = {
      {{},
       "Ann\tDi\t100\t100\t100\t100\n"
       "Ann\tBob\t91\t35\t87\t71\n"
       "Bob\tDi\t91\t35\t87\t71\n"
       "Ann\tEd\t100\t71\t39\t70\n"
       "Di\tEd\t100\t71\t39\t70\n"
       "Bob\tEd\t91\t64\t27\t60.66\n"},
      {{Use(GroupOption::kTop, "2"), Use(GroupOption::kHeader)},
       "name1\tname2\tphysical\temotional\tintellectual\taverage\n"  // Ann's line the header
       "Bob\tDi\t91\t35\t87\t71\n"
       "Di\tEd\t100\t71\t39\t70\n"},
      {{Use(GroupOption::kBest, "1")},
       "Ann\tDi\t100\t100\t100\t100\n"
       "Bob\tAnn\t91\t35\t87\t71\n"
       "Di\tAnn\t100\t100\t100\t100\n"
       "Ed\tAnn\t100\t71\t39\t70\n"},
      {{Use(GroupOption::kWith, "Zo\xc3\xab", "1950-01-01"), Use(GroupOption::kTop, "3")},
       "Zo\xc3\xab\tEd\t100\t100\t100\t100\n"
       "Zo\xc3\xab\tAnn\t100\t71\t39\t70\n"
       "Zo\xc3\xab\tDi\t100\t71\t39\t70\n"},
      {{Use(GroupOption::kMatrix)},
       "\tAnn\tBob\tDi\tEd\n"
       "Ann\t\t71\t100\t70\n"
       "Bob\t71\t\t71\t60.66\n"
       "Di\t100\t71\t\t70\n"
       "Ed\t70\t60.66\t70\t\n"},
      {{Use(GroupOption::kJson), Use(GroupOption::kTop, "1")},
       "{\"names\":[\"Ann\",\"Di\"],\"dates\":[{\"typed\":\"9/15/43\",\"month\":9,\"day\":15,"
       "\"year\":1943,\"day_number\":69763},{\"typed\":\"1943-09-15\",\"month\":9,\"day\":15,"
       "\"year\":1943,\"day_number\":69763}],\"days_apart\":0,\"cycles\":{\"physical\":{\"length\":"
       "23,\"remainder\":23,\"percent\":100},\"emotional\":{\"length\":28,\"remainder\":28,"
       "\"percent\":100},\"intellectual\":{\"length\":33,\"remainder\":33,\"percent\":100}},"
       "\"average\":100}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    RecordedIo io;
    io.input = kGroup;
    const Result<int> status = FindCommand("group")->run({c.options, {}, {}}, io);
    ASSERT_TRUE(status.ok()) << status.refusal().text;
    EXPECT_EQ(*status, 1);  // Cy's line
    EXPECT_EQ(io.refused,
              "line 3: date of birth '13/1/50': there is no month 13; dates are month first: did "
              "you mean "
              "1/13/50?\n");
    EXPECT_EQ(io.written, c.written);
  }
}

// Files in order as one stream, each numbered by itself; CSV in and out;
// the header of the output; a file that cannot be opened; the people
// --matrix refuses and the --with person it cannot take.
TEST(RunGroup, FilesCsvAndRefusals) {
  struct Case {
    std::vector<OptionUse> options;
    std::vector<std::string_view> files;
    int status;
    std::string written;
    std::vector<std::string> refused;  // the start of each line: a reason is its reader's
  };
  std::string many;
  for (std::size_t k = 0; k <= kMostMatrixPeople; ++k)
    many += "P" + std::to_string(k) + ",1/1/50\n";
  const Case cases[] = {
      {{Use(GroupOption::kCsv), Use(GroupOption::kHeader)},
       {"a.csv", "gone.csv", "-", "b.csv"},
       1,
       "name1,name2,physical,emotional,intellectual,average\n"
       "\"Doe, Jo\",Bob,91,35,87,71\n",
       // Each input's first line that holds something is its header, Ed's
       // in b.csv, which begins with a comment.
       {"gone.csv: No such file or directory"}},
      {{Use(GroupOption::kMatrix), Use(GroupOption::kCsv)},
       {"a.csv", "b.csv"},
       1,
       ",\"Doe, Jo\",Bob\n\"Doe, Jo\",,71\nBob,71,\n",
       {"a.csv:1: date of birth 'date': ", "b.csv:2: date of birth 'x': "}},
      {{Use(GroupOption::kMatrix), Use(GroupOption::kCsv)},
       {"many.csv", "b.csv"},
       1,
       "",
       {"--matrix draws a row and a column a person, for at most 2000 people, and the input "
        "holds more: --best K gives each person's best matches, --top K the best pairs"}},
      {{Use(GroupOption::kWith, "Ann", "13/1/50")},
       {"a.csv", "gone.csv"},
       1,
       "",
       {"--with date '13/1/50': there is no month 13"}},
      {{Use(GroupOption::kWith, "Snow\xe2\x98\x83", "1/1/50")},
       {"a.csv"},
       1,
       "",
       {"--with name 'Snow\xe2\x98\x83': "}},
      {{Use(GroupOption::kCsv)}, {"b.csv"}, 1, "", {"b.csv:2: date of birth 'x': "}},
      {{}, {}, 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    RecordedIo io;
    io.input = "Ann\t9/15/43\n";
    io.files = {{"a.csv", "name,date\n\"Doe, Jo\",9/15/43\n"},
                {"b.csv", "# none\nEd,x\nBob,12/31/1999"},
                {"many.csv", many}};
    const Result<int> status = FindCommand("group")->run({c.options, c.files, {}}, io);
    ASSERT_TRUE(status.ok()) << status.refusal().text;
    EXPECT_EQ(*status, c.status);
    EXPECT_EQ(io.written, c.written);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = io.refused.find('\n', at)) != std::string::npos;
         at = end + 1)
      lines.push_back(io.refused.substr(at, end - at));
    ASSERT_EQ(lines.size(), c.refused.size()) << io.refused;
    for (std::size_t k = 0; k < lines.size(); ++k)
      EXPECT_TRUE(lines[k].starts_with(c.refused[k])) << lines[k];
  }
}

}  // namespace
}  // namespace velquora
