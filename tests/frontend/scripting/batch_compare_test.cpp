#include "frontend/scripting/batch_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace velquora {
namespace {

// Good, bad and empty lines in one input: the good ones give their line,
// the bad ones an error line with their number, the empty ones nothing.
TEST(BatchCompare, GoodBadAndEmptyLines) {
  const std::string input =
      "Ann\t9/15/43\tBob\t12/31/1999\n"
      "\n"
      "Ann\t9/15/43\tBob\t12/31/1999\r\n"
      "just one field\n"
      "\r\n"
      "A\t13/1/50\tB\t1/1/50\n"
      "A\t1/1/50\tB\t1/1/50\textra\n"
      "A\t1/1/50\tB\n"
      "Cy\t1/1/1753\tDi\t1/2/1753\n"
      "A\t1/1/50\t\t1/1/1700\n"
      "\t1/1/50\t\t1/1/50\n";
  for (BatchFormat format : {BatchFormat::kTabSeparated, BatchFormat::kJsonLines}) {
    BatchCompare batch(format);
    std::string out, errors;
    batch.Lines(input, out, errors);
    EXPECT_EQ(errors,
              "line 4: 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n"
              "line 6: date of birth 1 '13/1/50': there is no month 13; dates are month first: did "
              "you mean 1/13/50?\n"
              "line 7: 5 fields, expected 4 divided by tabs: NAME1, DATE1, NAME2, "
              "DATE2\n"
              "line 8: 3 fields, expected 4 divided by tabs: NAME1, DATE1, NAME2, "
              "DATE2\n"
              "line 10: date of birth 2 '1/1/1700': The year 1753 is the earliest "
              "this system works.\n");
    EXPECT_EQ(batch.skipped(), 5u);
    if (format == BatchFormat::kTabSeparated) {
      EXPECT_EQ(out,
                "Ann\tBob\t91\t35\t87\t71\n"
                "Ann\tBob\t91\t35\t87\t71\n"
                "Cy\tDi\t91\t92\t93\t92\n"
                "\t\t100\t100\t100\t100\n");
    } else {
      // One object a line, for the same pairs.
      const std::string expected_starts[] = {"Ann\",\"Bob", "Ann\",\"Bob", "Cy\",\"Di", "\",\""};
      const std::string expected_ends[] = {"71}", "71}", "92}", "100}"};
      std::size_t start = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::size_t end = out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = out.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("{\"names\":[\"" + expected_starts[k] + "\"]")) << line;
        EXPECT_TRUE(line.ends_with(",\"average\":" + expected_ends[k])) << line;
        start = end + 1;
      }
      EXPECT_EQ(start, out.size());
    }
  }
}

// Lines come in chunks: numbering goes on where the caller says the chunk
// starts, and a line past the limit is skipped under its own number.
TEST(BatchCompare, NumbersLinesAcrossChunksAndSkipsOverlongOnes) {
  BatchCompare batch(BatchFormat::kTabSeparated);
  std::string out, errors;
  batch.ContinueAfter(41);
  batch.Lines(std::string(BatchCompare::kMaxLineBytes + 1, 'x') + "\n" +
                  std::string(BatchCompare::kMaxLineBytes, 'x') + "\n",
              out, errors);
  EXPECT_EQ(errors,
            "line 42: longer than 4096 bytes\n"
            "line 43: 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, "
            "DATE2\n");
  EXPECT_EQ(out, "");
  batch.ContinueAfter(1000);
  batch.Line("A\t1/1/50\tB\t1/1/1700", out, errors);
  EXPECT_NE(errors.find("line 1001: date of birth 2"), std::string::npos);
  EXPECT_EQ(batch.skipped(), 3u);
}

// CSV records as RFC 4180 writes them, one a line; comments pass over in
// either form, a line that reads as a pair is one though it begins with #;
// errors name the file and its line.
TEST(BatchCompare, CsvRecordsCommentsAndTheFileInErrors) {
  struct Case {
    std::string line;
    std::string out;  // CSV out
    std::string error;
  };
  const std::string fields4 = ", expected 4 divided by commas: NAME1, DATE1, NAME2, DATE2";
  const Case cases[] = {
      {"Ann,9/15/43,Bob,12/31/1999", "Ann,Bob,91,35,87,71\n", ""},
      {"\"Doe, Jo\",\"9/15/43\",\"Say \"\"hi\"\"\",1999-12-31\r",
       "\"Doe, Jo\",\"Say \"\"hi\"\"\",91,35,87,71\n", ""},
      {"\"\",\"9/15/43\",,9/15/43", ",,100,100,100,100\n", ""},
      {"# Ann,9/15/43,Bob,12/31/1999", "# Ann,Bob,91,35,87,71\n", ""},
      {"", "", ""},
      {"Ann,9/15/43,Bob", "", "3 fields" + fields4},
      {"Ann,9/15/43,Bob,1/1/50,", "", "5 fields" + fields4},
      {"Ann,\"9/15/43,Bob,1/1/50", "", "field 2: a quoted field does not end on its line"},
      {"\"Ann\"x,9/15/43,Bob,1/1/50", "", "field 1: text after its closing quote"},
      {"Ann,9/15/43,Bob,\"9/15,43\"", "",
       "date of birth 2 '9/15,43': a comma divides it into two answers, where one is asked for"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BatchCompare batch(BatchFormat::kCsv, /*csv_input=*/true);
    batch.ContinueAfter(6, "pairs.csv");
    std::string out, errors;
    batch.Lines(c.line + "\n", out, errors);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(errors, c.error.empty() ? "" : "pairs.csv:7: " + c.error + "\n");
  }
  BatchCompare tabs(BatchFormat::kTabSeparated);
  std::string out, errors;
  tabs.Lines("# NAME1\tDATE1\tNAME2\tDATE2\nAnn\t9/15/43\tBob\t12/31/1999\n", out, errors);
  EXPECT_EQ(out, "Ann\tBob\t91\t35\t87\t71\n");
  EXPECT_EQ(errors, "");
  EXPECT_EQ(BatchHeader(BatchFormat::kTabSeparated),
            "name1\tname2\tphysical\temotional\tintellectual\taverage\n");
  EXPECT_EQ(BatchHeader(BatchFormat::kJsonLines), "");
}

// A line that begins with # is a comment only when it does not read as a
// pair, four fields whose two dates read: a name may begin with #. Each
// case in both forms, its tabs as commas for CSV.
TEST(BatchCompare, ALineBeginningWithHashIsACommentUnlessItIsAPair) {
  struct Case {
    std::string line;
    std::string out;    // tab-separated; empty: nothing
    std::string error;  // empty: none
  };
  const Case cases[] = {
      {"#1 fan\t1/1/1950\tBob\t1/1/1960", "#1 fan\tBob\t56\t14\t33\t34.33\n", ""},
      {"#\t1950-01-01\t\t 1/1/60 \r", "#\t\t56\t14\t33\t34.33\n", ""},
      {"#a\t\"1/1/50\"\t#b\t1/1/60", "#a\t#b\t56\t14\t33\t34.33\n", ""},
      // A pair whose name is refused says so: it is no comment.
      {"#\xe2\x82\xac\t1/1/1950\tBob\t1/1/1960", "",
       "line 1: name 1 '#\xe2\x82\xac': code page 437 has no '\xe2\x82\xac' (U+20AC)\n"},
      // Comments: no dates, a date that does not read, too few or too many
      // fields.
      {"# NAME1\tDATE1\tNAME2\tDATE2", "", ""},
      {"# pairs from the club's list", "", ""},
      {"#", "", ""},
      {"#x\t1/1/50\ty\t13/1/50", "", ""},
      {"#x\t1/1/50\ty\t1/1/1700", "", ""},
      {"#x\t1/1/50\ty", "", ""},
      {"#x\t1/1/50\ty\t1/1/60\tz", "", ""},
      {"#x\t1/1/50\ty\t" + std::string(300, ' ') + "1/1/60", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const bool csv : {false, true}) {
      std::string line = c.line, expected = c.out;
      if (csv) {
        std::replace(line.begin(), line.end(), '\t', ',');
        std::replace(expected.begin(), expected.end(), '\t', ',');
      }
      BatchCompare batch(csv ? BatchFormat::kCsv : BatchFormat::kTabSeparated, csv);
      std::string out, errors;
      batch.Lines(line + "\n", out, errors);
      EXPECT_EQ(out, expected) << (csv ? "CSV" : "tabs");
      EXPECT_EQ(errors, c.error) << (csv ? "CSV" : "tabs");
      EXPECT_EQ(PassedOver(line, csv), c.out.empty() && c.error.empty());
    }
  }
  // CSV's own: a # line that is no CSV record is a comment; quotes and
  // doubled quotes are read as in any record.
  for (const auto& [line, out] : std::initializer_list<std::pair<std::string, std::string>>{
           {"#a,\"unclosed,b,1/1/60", ""},
           {"#a,\"1/1/50\"x,b,1/1/60", ""},
           {"#q,1/1/50,\"r \"\"s\"\"\",\"1/1/60\"", "#q,\"r \"\"s\"\"\",56,14,33,34.33\n"},
       }) {
    SCOPED_TRACE(line);
    BatchCompare batch(BatchFormat::kCsv, true);
    std::string results, errors;
    batch.Lines(line + "\n", results, errors);
    EXPECT_EQ(results, out);
    EXPECT_EQ(errors, "");
  }
  EXPECT_TRUE(PassedOver("", false));
  EXPECT_TRUE(PassedOver("\r", true));
  EXPECT_FALSE(PassedOver("just one field", false));
}

// What a run says once: the first date of each kind of note with its
// line, among the error lines in line order, the hint to use --csv on the
// first comma-separated line, and the count of the other dates at the end;
// the same however the input is cut into chunks, each compared apart.
TEST(BatchNotes, SaidOnceARunHoweverTheLinesAreChunked) {
  const std::vector<std::string> lines = {
      "Ann\t9/15/1943\tBob\t12/31/1999\n", "Ann,9/15/1943,Bob,12/31/1999\n",
      "Cy\t13/1/50\tDi\t1/1/50\n",  // refused: its two-digit year is not counted
      "Cy\t1/13/50\tDi\t2/29/1950\n",      "Ed\t2/30/43\tFy\t1/1/1950\n",
      "Gus,1/1/50,Hal,1/1/50\n",           "Ivy\t4/31/2001\tJo\t7/7/07\n",
  };
  const std::string expected =
      "pairs.tsv:2: 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2 "
      "(comma-separated? use --csv)\n"
      "pairs.tsv:3: date of birth 1 '13/1/50': there is no month 13; dates are month first: did "
      "you mean 1/13/50?\n"
      "pairs.tsv:4: date of birth 1 '1/13/50' is read as 1950-01-13; write the year in full "
      "(1/13/2050 or 2050-01-13) to mean another century\n"
      "pairs.tsv:4: date of birth 2 '2/29/1950' is read as 1950-03-01: February 1950 has 28 days, "
      "and the days past its end count on into March\n"
      "pairs.tsv:6: 1 field, expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n"
      "2 more dates with a two-digit year were read in the 1900s\n"
      "2 more dates with a day past the end of their month were counted on into the next month\n";
  // Cut before each line in turn, and into a chunk a line.
  std::vector<std::vector<std::size_t>> cuts = {{}};
  for (std::size_t k = 1; k < lines.size(); ++k)
    cuts.push_back({k});
  cuts.emplace_back();
  for (std::size_t k = 1; k < lines.size(); ++k)
    cuts.back().push_back(k);
  for (const std::vector<std::size_t>& cut : cuts) {
    SCOPED_TRACE(::testing::PrintToString(cut));
    BatchNotes run;
    std::string said, out;
    std::size_t start = 0;
    std::vector<std::size_t> ends = cut;
    ends.push_back(lines.size());
    for (const std::size_t end : ends) {
      std::string chunk;
      for (std::size_t k = start; k < end; ++k)
        chunk += lines[k];
      // As the batch compares a chunk: its lines counted from its first,
      // numbered only as it is written.
      BatchCompare comparer(BatchFormat::kTabSeparated);
      std::vector<SkippedLine> skipped;
      comparer.Lines(chunk, out, skipped);
      AppendChunkErrors(said, "pairs.tsv", start, skipped, comparer.TakeNotes(), run);
      start = end;
    }
    said += run.Closing();
    EXPECT_EQ(said, expected);
    EXPECT_EQ(std::ranges::count(out, '\n'), 4);
  }
}

}  // namespace
}  // namespace velquora
