#include "frontend/scripting/pair_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/byte_block.h"
#include "common/real.h"
#include "dates/civil.h"
#include "dates/day_number.h"
#include "frontend/scripting/batch_compare.h"

namespace velquora {
namespace {

// Compared whole, so the spacing and the run of newlines at the end count too. The average has no
// decimals here because 91 + 35 + 87 = 213 divides evenly by 3.
const std::string kWorkedReport =
    "Velquora of Ann and Bob:\n"
    "Dates of birth are 9/15/43 and 12/31/1999.\n"
    "\n"
    "Physical:      91 %\n"
    "Emotional:     35 %\n"
    "Intellectual:  87 %\n"
    "\n"
    "    Average:   71 %\n"
    "\n\n\n\n";

struct Output {
  std::string why, text, json, tsv;
};

Output Report(const PairInput& input) {
  Output out;
  const Result<ComparedPair> pair = ComparePair(input);
  if (!pair) {
    out.why = pair.refusal().text;
    return out;
  }
  out.text = PairPrinterText(*pair);
  AppendPairJson(out.json, *pair);
  AppendPairTabSeparated(out.tsv, *pair);
  return out;
}

TEST(ComparePair, WorkedExampleInEveryForm) {
  const Output out = Report({"Ann", "9/15/43", "Bob", "12/31/1999"});
  ASSERT_EQ(out.why, "");
  EXPECT_EQ(out.text, kWorkedReport);
  EXPECT_EQ(out.json,
            "{\"names\":[\"Ann\",\"Bob\"],\"dates\":["
            "{\"typed\":\"9/15/43\",\"month\":9,\"day\":15,\"year\":1943,\"day_number\":69763},"
            "{\"typed\":\"12/31/1999\",\"month\":12,\"day\":31,\"year\":1999,"
            "\"day_number\":90324}],\"days_apart\":20561,\"cycles\":{"
            "\"physical\":{\"length\":23,\"remainder\":22,\"percent\":91},"
            "\"emotional\":{\"length\":28,\"remainder\":9,\"percent\":35},"
            "\"intellectual\":{\"length\":33,\"remainder\":2,\"percent\":87}},\"average\":71}");
  EXPECT_EQ(out.tsv, "Ann\tBob\t91\t35\t87\t71");
}

// The printer shows the cleaned dates; JSON keeps what was typed and gives
// the numbers read from it; the average keeps the report's two decimals.
TEST(ComparePair, DatesAsTypedAndCleanedAndAnAverageWithDecimals) {
  const Output out = Report({"A", " 2 - 30 - 43 ", "B", "1/2/1753"});
  ASSERT_EQ(out.why, "");
  EXPECT_NE(out.text.find("Dates of birth are 2-30-43 and 1/2/1753.\n"), std::string::npos);
  EXPECT_NE(out.json.find("{\"typed\":\" 2 - 30 - 43 \",\"month\":2,\"day\":30,\"year\":1943,"
                          "\"day_number\":69566}"),
            std::string::npos);
  EXPECT_EQ(out.tsv, "A\tB\t47\t0\t33\t26.66");                        // 69454 days: 17, 14, 22
  const Output decimals = Report({"A", "1/1/1753", "B", "1/3/1753"});  // two days apart
  EXPECT_EQ(decimals.tsv, "A\tB\t82\t85\t87\t84.66");
  EXPECT_NE(decimals.json.find(",\"average\":84.66}"), std::string::npos);
  EXPECT_NE(decimals.text.find("    Average:   84.66 %\n"), std::string::npos);
}

// Names become code-page-437 codes, one column each, as typed at the dialog:
// 40 letters e-acute (80 bytes of UTF-8) still fit the heading's line, and
// come back as the same UTF-8. A glyph that stands for a control code stays
// that glyph on standard output; JSON escapes the control the printer gets.
TEST(ComparePair, NamesCountInCodesAndComeBackAsUtf8) {
  std::string accents;
  for (int k = 0; k < 40; ++k)
    accents += "\xc3\xa9";
  const Output wide = Report({accents, "9/15/43", "Bob", "12/31/1999"});
  EXPECT_EQ(wide.text.substr(0, wide.text.find('\n')), "Velquora of " + accents + " and Bob:");
  const Output ascii = Report({std::string(70, 'x'), "9/15/43", "Bob", "12/31/1999"});
  EXPECT_EQ(ascii.text.substr(0, ascii.text.find("\nDates")),
            "Velquora of \n" + std::string(70, 'x') + " and Bob:");
  const Output symbol =
      Report({"\xe2\x98\xba"
              "A\"B\\C",
              "9/15/43", "Zo\xc3\xab", "9/15/43"});
  EXPECT_EQ(symbol.tsv,
            "\xe2\x98\xba"
            "A\"B\\C\tZo\xc3\xab\t100\t100\t100\t100");
  EXPECT_NE(symbol.json.find("{\"names\":[\"\\u0001A\\\"B\\\\C\",\"Zo\xc3\xab\"]"),
            std::string::npos);
}

// The longest line a pair can give: two names of an answer's length of
// glyphs that stand for controls, which JSON escapes six bytes a code, and
// two dates of an answer's length, nearly all tabs, which it escapes too.
// It fits the writers' buffer (the sanitizers hold it to that).
TEST(ComparePair, TheLongestLineFitsTheWritersBuffer) {
  std::string glyphs;
  for (int k = 0; k < 255; ++k)
    glyphs += "\xe2\x98\xba";
  const std::string tabs = "1/1/1" + std::string(250, '\t');
  const Output out = Report({glyphs, tabs, glyphs, tabs});
  ASSERT_EQ(out.why, "");
  std::string escaped_tabs;
  for (int k = 0; k < 250; ++k)
    escaped_tabs += "\\u0009";
  std::string escaped_codes;
  for (int k = 0; k < 255; ++k)
    escaped_codes += "\\u0001";
  EXPECT_TRUE(out.json.starts_with("{\"names\":[\"" + escaped_codes + "\",\"" + escaped_codes +
                                   "\"],\"dates\":[{\"typed\":\"1/1/1" + escaped_tabs + "\""));
  EXPECT_LT(out.json.size(), kMostPairLineBytes - kBlockBytes);
}

TEST(ComparePair, RefusalsNameWhatWasGivenAndWhy) {
  struct Case {
    PairInput input;
    std::string why;
  };
  const std::string long_name(256, 'n');
  const std::string long_date = "1/1/1" + std::string(251, ' ');
  const Case cases[] = {
      {{"Ann", "13/1/50", "Bob", "1/1/50"},
       "date of birth 1 '13/1/50': there is no month 13; dates are month first: did you mean "
       "1/13/50?"},
      {{"Ann", "1/1/50", "Bob", "abc"},
       "date of birth 2 'abc': too short for a date: 3 characters, at least 5 (mm/dd/yy)"},
      {{"Ann", "1/1/50", "Bob", "1/1/1700"},
       "date of birth 2 '1/1/1700': The year 1753 is the earliest this system works."},
      {{"Ann", "1/1/50000", "Bob", "1/1/50"},
       "date of birth 1 '1/1/50000': The year 47686 is the latest this system works."},
      {{"Ann", long_date, "Bob", "1/1/50"},
       "date of birth 1 '" + long_date + "': 256 characters, over the 255 an answer holds"},
      {{"Zo\xc3\xab\xe2\x98\x83", "1/1/50", "Bob", "1/1/50"},
       "name 1 'Zo\xc3\xab\xe2\x98\x83': code page 437 has no '\xe2\x98\x83' (U+2603)"},
      {{"Ann", "1/1/50", "B\xff", "1/1/50"}, "name 2 'B\xff': not valid UTF-8"},
      {{"Ann", "1/1/50", "\xc0\xa0", "1/1/50"}, "name 2 '\xc0\xa0': not valid UTF-8"},
      {{"Ann", "1/1/50", "\xed\xa0\x80", "1/1/50"}, "name 2 '\xed\xa0\x80': not valid UTF-8"},
      {{long_name, "1/1/50", "Bob", "1/1/50"},
       "name 1 '" + long_name + "': 256 characters, over the 255 an answer holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Report(c.input).why, c.why);
  }
  // The longest answer is taken.
  EXPECT_EQ(Report({std::string(255, 'n'), "1/1/1" + std::string(250, ' '), "B", "1/1/1"}).why, "");
}

// The three cycles repeat together every 23 x 28 x 33 days: every class of
// the day gap's remainders, and the first gaps again beyond, through the
// writers of a pair and of a batch, against the calculator's steps in
// singles written out by the test.
TEST(ComparePair, FiguresOfEveryRemainderClassAreTheSinglesSteps) {
  constexpr std::int64_t kPeriod = 23 * 28 * 33;
  std::string batch_lines, expected_tsv, expected_json;
  for (std::int64_t gap = 0; gap < kPeriod + 40; ++gap) {
    std::string later;
    AppendIsoDate(later, CivilDateOf(kFirstCountedDay + gap));
    const Compatibility singles = CompareDayCountsInSingles(
        static_cast<float>(kFirstCountedDay), static_cast<float>(kFirstCountedDay + gap));
    auto whole = [](float value) { return std::to_string(static_cast<long>(value)); };
    std::string tsv = "A\tB";
    std::string cycles = ",\"days_apart\":" + whole(singles.days_apart) + ",\"cycles\":{";
    for (std::size_t k = 0; k < 3; ++k) {
      const CycleResult& cycle = singles.cycles[k];
      tsv += "\t" + whole(cycle.percent);
      cycles += std::string(k > 0 ? "," : "") + "\"" + std::string(kCycleNames[k]) +
                "\":{\"length\":" + whole(cycle.length) +
                ",\"remainder\":" + whole(cycle.remainder) +
                ",\"percent\":" + whole(cycle.percent) + "}";
    }
    tsv += "\t" + PercentDigits(singles.average);
    cycles += "},\"average\":" + PercentDigits(singles.average) + "}";
    const Output out = Report({"A", "1753-01-01", "B", later});
    ASSERT_EQ(out.tsv, tsv) << gap;
    ASSERT_TRUE(out.json.ends_with(cycles)) << gap << ": " << out.json;
    batch_lines += "A\t1753-01-01\tB\t" + later + "\n";
    expected_tsv += tsv + "\n";
    expected_json += out.json + "\n";
  }
  for (const BatchFormat format : {BatchFormat::kTabSeparated, BatchFormat::kJsonLines}) {
    BatchCompare batch(format);
    std::string out, errors;
    batch.Lines(batch_lines, out, errors);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(out == (format == BatchFormat::kJsonLines ? expected_json : expected_tsv));
  }
}

// The table of averages is the report's digits of the calculator's average
// (its steps in singles, worked here) for every sum three percentages can
// have.
TEST(PercentDigits, TableOfAveragesIsTheReportsDigits) {
  for (std::uint32_t sum = 0; sum <= 300; ++sum) {
    SCOPED_TRACE(sum);
    const float third = StoreSingle(static_cast<double>(sum) / 3);
    const float cut = StoreSingle(Floor(100 * static_cast<double>(third)));
    const float average = StoreSingle(static_cast<double>(cut) / 100);
    Compatibility result;
    result.cycles[0].percent = static_cast<float>(std::min(sum, 100u));
    result.cycles[1].percent = static_cast<float>(std::min(sum - std::min(sum, 100u), 100u));
    result.cycles[2].percent = static_cast<float>(sum - std::min(sum, 200u));
    result.average = average;
    std::string digits;
    AppendAverageDigits(digits, result);
    EXPECT_EQ(digits, PercentDigits(average));
  }
}

TEST(PercentDigits, AreTheReportsDigitsWithoutTheSignPosition) {
  struct Case {
    float value;
    std::string digits;
  };
  // The nearest float to 56.66 lies just below it, so merely cutting after two decimals would give
  // 56.65.
  const Case cases[] = {{100, "100"},    {71, "71"}, {56.66f, "56.66"},
                        {2.33f, "2.33"}, {0, "0"},   {.66f, "0.66"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(PercentDigits(c.value), c.digits);
  }
}

}  // namespace
}  // namespace velquora
