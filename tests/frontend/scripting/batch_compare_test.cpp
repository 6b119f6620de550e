#include "frontend/scripting/batch_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/csv_text.h"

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

// Skipped lines handed back in place of error lines, each numbered and
// standing where it came among the results.
TEST(BatchCompare, SkippedLinesStandWhereTheyCameAmongTheResults) {
  BatchCompare batch(BatchFormat::kTabSeparated);
  batch.ContinueAfter(10);
  std::string out;
  std::vector<SkippedLine> skipped;
  batch.Lines(
      "Ann\t9/15/43\tBob\t12/31/1999\nbad\nCy\t1/1/1753\tDi\t1/2/1753\n"
      "Ann\t9/15/43\tBob\t12/31/1999\nA\t13/1/50\tB\t1/1/50\n",
      out, skipped);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].line, 12u);
  EXPECT_EQ(out.substr(0, skipped[0].results_before), "Ann\tBob\t91\t35\t87\t71\n");
  EXPECT_EQ(skipped[1].line, 15u);
  EXPECT_EQ(skipped[1].results_before, out.size());
  EXPECT_TRUE(skipped[1].why.starts_with("date of birth 1 '13/1/50': there is no month 13"));
  EXPECT_EQ(batch.line_number(), 15u);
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

// The fields of a line as the test divides them: at every `divider`.
std::vector<std::string> Divided(const std::string& line, char divider) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == divider) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// What the general way makes of four fields: the pair's result line, or
// its error line.
void ExpectGeneral(const std::vector<std::string>& fields, BatchFormat format, std::size_t number,
                   std::string& out, std::string& errors) {
  const Result<ComparedPair> pair = ComparePair({fields[0], fields[1], fields[2], fields[3]});
  if (!pair) {
    errors += "line " + std::to_string(number) + ": " + pair.refusal().text + "\n";
    return;
  }
  switch (format) {
    case BatchFormat::kJsonLines: AppendPairJson(out, *pair); break;
    case BatchFormat::kCsv: AppendPairCsv(out, *pair); break;
    case BatchFormat::kTabSeparated: AppendPairTabSeparated(out, *pair); break;
  }
  out += '\n';
}

// The notes the general way's dates call for, a first of each kind and the
// counts, as a chunk's comparer keeps them, with the line and the lines
// skipped before it; written out, to be compared.
std::string ExpectedNotes(const std::vector<std::vector<std::string>>& pairs) {
  std::array<std::size_t, kDateNoteKindCount> counts{};
  std::string firsts;
  std::size_t skipped = 0;
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    const std::vector<std::string>& fields = pairs[k];
    const Result<ComparedPair> pair = ComparePair({fields[0], fields[1], fields[2], fields[3]});
    if (!pair) {
      ++skipped;
      continue;
    }
    for (std::size_t person = 0; person < 2; ++person) {
      const DateNoteKinds kinds = NoteKindsOf(pair->dates[person].numbers);
      DateNoteKinds first = 0;
      for (std::size_t bit = 0; bit < kDateNoteKindCount; ++bit) {
        if ((kinds >> bit & 1) != 0 && counts[bit]++ == 0) first |= 1u << bit;
      }
      if (first != 0) {
        firsts += std::to_string(skipped) + " " + std::to_string(k + 1) + " " +
                  std::to_string(person + 1) + " " + fields[1 + 2 * person] + " " +
                  std::to_string(first) + "\n";
      }
    }
  }
  return firsts + std::to_string(counts[0]) + " " + std::to_string(counts[1]);
}

std::string NotesOf(const ChunkNotes& notes) {
  std::string firsts;
  for (const ChunkNotes::FirstDate& first : notes.firsts) {
    firsts += std::to_string(first.skipped_before) + " " + std::to_string(first.line) + " " +
              first.what.substr(first.what.size() - 1) + " " + first.given + " " +
              std::to_string(first.kinds) + "\n";
  }
  return firsts + std::to_string(notes.counts[0]) + " " + std::to_string(notes.counts[1]);
}

// The short way a batch takes for most pairs, against the general way of a
// pair compared alone, on every form and edge of a date and every kind of
// name: each in both places of a pair, tab-separated and as CSV, in each
// output form; short lines and long, in place and at the end of what is
// handed over, all at once and a line at a time; and the notes on the
// dates.
TEST(BatchCompare, TheShortWayAgreesWithTheGeneralWay) {
  std::vector<std::string> dates = {"9/15/43",
                                    "09-15-1943",
                                    " 9 / 15 / 43 ",
                                    "9-15/ 43",
                                    "12/31/1999",
                                    "1/1/1753",
                                    "12/31/1752",
                                    "2/29/1950",
                                    "2/30/1950",
                                    "4/31/1999",
                                    "2/29/2000",
                                    "2/29/1900",
                                    "12/31/47686",
                                    "1/1/47687",
                                    "1/1/0",
                                    "1/1/05",
                                    "1/1/0050",
                                    "1/1/100",
                                    "1/1/",
                                    "2/30/43",
                                    "0/1/50",
                                    "13/1/50",
                                    "1/0/50",
                                    "1/32/50",
                                    "1/31/50",
                                    "012/1/50",
                                    "1 2/3 1/1 999",
                                    "1/1/1234567890",
                                    "1/1/00000001753",
                                    "1/2",
                                    "12/31",
                                    "1/2/3/4",
                                    "1943-09-15",
                                    "1950-02-30",
                                    "\"9/15/43\"",
                                    " \"9/15/43\" ",
                                    "9/15,43",
                                    "abc",
                                    "",
                                    "  ",
                                    "9/15/43x",
                                    "1/1/1" + std::string(250, ' '),
                                    "1/1/1" + std::string(251, ' '),
                                    "0000000009/15/43",
                                    "1/1/12345678901",
                                    "       12/31/1999"};
  for (int month = 0; month <= 13; ++month) {
    for (int day = 0; day <= 32; day += 8)
      dates.push_back(std::to_string(month) + "/" + std::to_string(day) + "/1950");
  }
  const std::vector<std::string> names = {"Ann",
                                          "",
                                          "Zo\xc3\xab",
                                          "Mar\xc3\xad"
                                          "a Fern\xc3\xa1"
                                          "ndez",
                                          "O'Neil",
                                          "Al \"Bud\" Ray",
                                          "Doe, Jo",
                                          "x\x01y",
                                          "\xe2\x98\xba"
                                          "A",
                                          "A\\B",
                                          "\xc2\xa7",
                                          std::string(16, 'n'),
                                          std::string(17, 'n'),
                                          std::string(255, 'n'),
                                          std::string(256, 'n'),
                                          "B\xff",
                                          "Zo\xc3\xab\xe2\x98\x83",
                                          "\xc3\x28"};
  std::vector<std::vector<std::string>> pairs;
  // Each beside a date that calls for no note.
  for (const std::string& date : dates) {
    pairs.push_back({"Ann", date, "Bob", "12/28/1999"});
    pairs.push_back({"Ann", "9/15/1943", "Bob", date});
  }
  for (const std::string& name : names) {
    pairs.push_back({name, "9/15/1943", "Bob", "12/28/1999"});
    pairs.push_back({"Ann", "9/15/1943", name, "12/28/1999"});
  }
  for (const bool csv_input : {false, true}) {
    std::string lines;
    std::vector<std::string> each;
    for (const std::vector<std::string>& pair : pairs) {
      std::string line;
      for (std::size_t k = 0; k < 4; ++k) {
        if (k > 0) line += csv_input ? ',' : '\t';
        line += csv_input ? support::CsvField(pair[k]) : pair[k];
      }
      each.push_back(line + (each.size() % 3 == 0 ? "\r" : ""));
      lines += each.back() + "\n";
    }
    for (const BatchFormat format :
         {BatchFormat::kTabSeparated, BatchFormat::kCsv, BatchFormat::kJsonLines}) {
      SCOPED_TRACE(std::string(csv_input ? "CSV" : "tabs") + " in, format " +
                   std::to_string(static_cast<int>(format)));
      std::string expected_out, expected_errors;
      for (std::size_t k = 0; k < pairs.size(); ++k)
        ExpectGeneral(pairs[k], format, k + 1, expected_out, expected_errors);
      BatchCompare whole(format, csv_input);
      std::string out, errors;
      whole.Lines(lines, out, errors);
      EXPECT_EQ(errors, expected_errors);
      EXPECT_EQ(out, expected_out);
      EXPECT_EQ(NotesOf(whole.TakeNotes()), ExpectedNotes(pairs));
      BatchCompare one_by_one(format, csv_input);
      std::string line_out, line_errors;
      for (const std::string& line : each)
        one_by_one.Lines(line + "\n", line_out, line_errors);
      EXPECT_EQ(line_errors, expected_errors);
      EXPECT_EQ(line_out, expected_out);
    }
  }
}

// Quoted CSV fields in short lines, whose commas within quotes are found
// from the quotes' bits: quoted as a whole, doubled quotes, a quote within
// an unquoted field, and the refusals of fields not quoted as a whole.
TEST(BatchCompare, QuotedCsvFieldsOfShortLines) {
  struct Case {
    std::string line, out, error;
  };
  const std::string figures = ",100,71,39,70\n";
  const Case cases[] = {
      {R"("A""B",9/15/43,"C",1/1/50)", R"("A""B",C)" + figures, ""},
      {R"(A"B,9/15/43,C,1/1/50)", R"("A""B",C)" + figures, ""},
      {R"("A""",9/15/43,C,1/1/50)", R"("A""",C)" + figures, ""},
      {R"("a,b",9/15/43,"c,d,e",1/1/50)", R"("a,b","c,d,e")" + figures, ""},
      {R"(A,"9/15/43",B,"1/1/50")", "A,B" + figures, ""},
      {R"("""",9/15/43,B,1/1/50)", R"("""",B)" + figures, ""},
      {R"(",",9/15/43,B,1/1/50)", R"(",",B)" + figures, ""},
      {R"("A"B,9/15/43,C,1/1/50)", "", "field 1: text after its closing quote"},
      {R"("A,9/15/43,C,1/1/50)", "", "field 1: a quoted field does not end on its line"},
      {R"("A",9/15/43,C,"1/1/50"x)", "", "field 4: text after its closing quote"},
      {R"("a"",x,"y",1/1/50)", "", "field 1: text after its closing quote"},
      {R"("A"""",9/15/43,B,1/1/50)", "", "field 1: a quoted field does not end on its line"},
      {R"("A","B",9/15/43,C,1/1/50)", "",
       "5 fields, expected 4 divided by commas: NAME1, DATE1, NAME2, DATE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    BatchCompare batch(BatchFormat::kCsv, /*csv_input=*/true);
    std::string out, errors;
    batch.Lines(c.line + "\n" + std::string(80, '#') + "\n", out, errors);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(errors, c.error.empty() ? "" : "line 1: " + c.error + "\n");
  }
}

// Where the tabs stand in lines about as long as the lines read a block at
// a time, and the field count said of each kind of line.
TEST(BatchCompare, CountsFieldsOfLinesAroundTheShortLength) {
  for (std::size_t size = 56; size <= 72; ++size) {
    for (std::size_t tabs = 0; tabs <= 5; ++tabs) {
      std::string line = "9/15/43";
      for (std::size_t k = 0; k < tabs; ++k)
        line += k % 2 == 0 ? "\t1/1/1950" : "\tA";
      line.insert(0, size > line.size() ? size - line.size() : 0, 'x');
      SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(tabs) + " tabs");
      const std::vector<std::string> fields = Divided(line, '\t');
      std::string expected_out, expected_errors;
      if (fields.size() == 4) {
        ExpectGeneral(fields, BatchFormat::kTabSeparated, 1, expected_out, expected_errors);
      } else {
        expected_errors = "line 1: " + std::to_string(fields.size()) +
                          (fields.size() == 1 ? " field" : " fields") +
                          ", expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2\n";
      }
      // In place, with lines after it, and alone at the end.
      for (const std::string& text : {line + "\n" + std::string(80, '#') + "\n", line + "\n"}) {
        BatchCompare batch(BatchFormat::kTabSeparated);
        std::string out, errors;
        batch.Lines(text, out, errors);
        EXPECT_EQ(out, expected_out);
        EXPECT_EQ(errors, expected_errors);
      }
    }
  }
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
