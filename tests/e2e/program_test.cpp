// The whole program in a real terminal: title, dialog, report, printer echo
// and the loop, compared row by row and byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"
#include "support/reference_calendar.h"
#include "worked_example.h"

namespace velquora::e2e {
namespace {

using Rows = std::vector<std::string>;

// The three percentages are whole numbers, but the average is kept as text because the report
// writes it in a form no plain number format gives: "71" without decimals, "66.66" with two, ".66"
// without a leading zero.
struct Expected {
  long physical, emotional, intellectual;
  std::string average;
};

// The percentages for a day gap: floor(100 * |2r - L| / L) with the
// remainder r taken from 1 to L, and the average cut to two decimals.
Expected ExpectedFor(long gap) {
  // With L = 23 and a gap of 20561 days, r is 22, |2 * 22 - 23| is 21, and 2100 / 23 is cut to 91.
  // A gap of 0 or of whole cycles takes r = L and so gives 100.
  auto percent = [gap](long length) {
    long remainder = gap % length == 0 ? length : gap % length;
    return (100 * std::labs(2 * remainder - length)) / length;
  };
  Expected expected{percent(23), percent(28), percent(33), ""};
  // The product is formed before the division, so only the third decimal and beyond are lost:
  // percentages that add up to 200 give 20000 / 3 = 6666, shown as 66.66.
  const long cents = 100 * (expected.physical + expected.emotional + expected.intellectual) / 3;
  if (cents / 100 != 0) expected.average = std::to_string(cents / 100);
  if (cents % 100 != 0) {
    // Adding 100 and dropping the first digit keeps a leading zero in the fraction: 5 hundredths
    // become "105" and then "05", not "5".
    std::string fraction = std::to_string(100 + cents % 100).substr(1);
    if (fraction.back() == '0') fraction.pop_back();
    expected.average += "." + fraction;
  }
  // Both parts are skipped when the average is zero, which would leave an empty string.
  if (cents == 0) expected.average = "0";
  return expected;
}

// Compares the screen's rows, from the 1-based row `first` on, with the
// expected ones.
void ExpectRowsFrom(const Rows& rows, std::size_t first, const Rows& expected) {
  // Guards the indexing below. A failure here leaves only this helper, so the calling test goes
  // on. `first` counts from 1 and must not be 0.
  ASSERT_LE(first - 1 + expected.size(), rows.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(rows[first - 1 + k], expected[k]) << "row " << first + k;
  }
}

// The single space is the same for every label. The three biorhythm labels are padded to equal
// length by their callers, so their digits start in one column, as on the screen.
std::string NumberRow(const std::string& label, const std::string& digits) {
  return label + " " + digits + " %";
}

class ProgramTest : public ::testing::Test {
 protected:
  // Each test has to call this before it uses tty(), since session_ is null until then. Every
  // session gets a printer file in the test's own folder, so what was printed, or that nothing
  // was, can be checked afterwards.
  void Start(TmuxSession::Env env = {}) {
    env.emplace("VELQUORA_PRINTER", printer_file());
    session_ = std::make_unique<TmuxSession>(ProgramUnderTest(), env);
  }
  std::string printer_file() const { return dir_.File("printer.out"); }
  TmuxSession& tty() { return *session_; }

  void AnswerNames(const std::string& first, const std::string& second) {
    // Each prompt is awaited before its answer is typed. A prompt that never comes ends only this
    // helper, not the test that called it.
    ASSERT_TRUE(tty().WaitForText("Name Number 1"));
    tty().TypeLine(first);
    ASSERT_TRUE(tty().WaitForText("Name Number 2"));
    tty().TypeLine(second);
  }

  void Answer(const std::string& prompt, const std::string& answer) {
    AnswerPrompt(tty(), prompt, answer);
  }

  // One dialog pass up to and including the confirmation.
  void Dialog(const std::string& first, const std::string& second, const std::string& date1,
              const std::string& date2, const std::string& printer, const std::string& ok) {
    AnswerNames(first, second);
    Answer("Date of birth, person number 1?", date1);
    Answer("Date of birth, person number 2?", date2);
    Answer("Want printer on (y/n) ?", printer);
    Answer("Everything ok above (y/n) ?", ok);
  }

  // The prompt is the last row of the report, so once it is there the rows above can be compared.
  // Row 15 holds only while the heading fits on one row.
  bool WaitForReport() { return tty().WaitForRow(15, "Want more (y/n) ?"); }

  TempDir dir_;
  // Declared after dir_ and so destroyed before it: the session goes while the folder holding its
  // printer file still exists.
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(ProgramTest, TitleScreenIsCentredAndAnyKeyClearsIt) {
  Start();
  ASSERT_TRUE(tty().WaitForRow(23, "                         Hit any key to continue . . ."));
  const Rows rows = tty().Rows();
  EXPECT_EQ(rows[4], std::string(35, ' ') + "VELQUORA");
  EXPECT_EQ(rows[14], std::string(23, ' ') + "Version 1.1, Released May, 1993");
  // These rows are checked for their position alone, not their wording.
  for (int row : {9, 10, 11, 12, 20}) {
    SCOPED_TRACE(row);
    const std::string& line = rows[row - 1];
    const std::size_t text_start = line.find_first_not_of(' ');
    ASSERT_NE(text_start, std::string::npos);
    const std::size_t length = line.size() - text_start;
    // Centring is on 78 columns with the half cut off: the 31 characters of the version line start
    // after (78 - 31) / 2 = 23 blanks, the 8 of the title after 35. Text longer than 76 characters
    // starts at the left edge.
    EXPECT_EQ(text_start, length <= 76 ? (78 - length) / 2 : 0);
  }
  for (int row = 1; row <= 22; ++row) {
    if (row == 5 || (row >= 9 && row <= 12) || row == 15 || row == 20) continue;
    EXPECT_EQ(rows[row - 1], "") << "row " << row;
  }
  const CursorState cursor = tty().Cursor();
  EXPECT_EQ(cursor.row, 23);
  EXPECT_EQ(cursor.col, 56);
  EXPECT_TRUE(cursor.visible);

  tty().Keys({"F1"});  // a special key ends the wait as well
  ASSERT_TRUE(tty().WaitForText("Name Number 1"));
  // The title stood in row 5 and the key prompt in row 23. Both must be blank now, which shows
  // that the screen was cleared and not just written over.
  EXPECT_EQ(tty().Row(5), "");
  EXPECT_EQ(tty().Row(23), "");
}

TEST_F(ProgramTest, DialogRowsAndWorkedExampleReport) {
  Start();
  PassTitle(tty());
  AnswerNames("Ann", "Bob");
  Answer("Date of birth, person number 1?", "9/15/43");
  Answer("Date of birth, person number 2?", "12/31/1999");
  Answer("Want printer on (y/n) ?", "n");
  ASSERT_TRUE(tty().WaitForRow(19, "Everything ok above (y/n) ?"));
  const Rows dialog = tty().Rows();
  const Rows expected_dialog = {
      "",
      "",
      "        Please enter the names of the two people whose",
      "        biorhythms you want to compare. . .",
      "",
      "Name Number 1 Ann",
      "",
      "Name Number 2 Bob",
      "",
      "        Now please enter their dates of birth, using",
      "        the form mm/dd/yy, like 9/15/43. . .",
      "",
      "Date of birth, person number 1? 9/15/43",
      "",
      "Date of birth, person number 2? 12/31/1999",
      "",
      "Want printer on (y/n) ? n",
      "",
      "Everything ok above (y/n) ?",
  };
  ExpectRowsFrom(dialog, 1, expected_dialog);
  tty().TypeLine("y");
  ASSERT_TRUE(WaitForReport());
  const Rows report = tty().Rows();
  // The dates are 20561 days apart, which leaves remainders of 22, 9 and 2 for the cycles of 23,
  // 28 and 33 days: 91, 35 and 87 percent. Their sum is 213, so the average is exactly 71 and
  // shows no decimals.
  const Rows expected_report = {
      "",
      "",
      " . . . for Ann and Bob. . .",
      "",
      "Biorhythm indicated physical compatibility is . . .  91 %",
      "",
      "Biorhythm indicated emotional compatibility is . . . 35 %",
      "",
      "Biorhythm indicated intellectual compatibility is .  87 %",
      "",
      "",
      "",
      " * * * Average Compatibility is * * * 71 %",
      "",
      "Want more (y/n) ?",
  };
  ExpectRowsFrom(report, 1, expected_report);
  tty().TypeLine("n");
  EXPECT_EQ(tty().WaitForExit(), 0);
  // The report must still be on the screen after the program has ended.
  EXPECT_EQ(tty().Row(13), " * * * Average Compatibility is * * * 71 %");
  EXPECT_EQ(tty().SttyAfter(), tty().SttyBefore());
  EXPECT_EQ(ReadFile(printer_file()), "");  // printer off: nothing printed, nothing created
}

TEST_F(ProgramTest, ReportsMatchAnIndependentCalendar) {
  struct Case {
    std::string date1, date2;
    // The same two dates as numbers, written out by hand so that the expected gap does not depend
    // on how the program reads the text.
    long y1, m1, d1, y2, m2, d2;
  };
  // The cases cover both ends of the four-digit years, dashes and leading zeros, and two-digit
  // years, which mean 19xx: "00" is 1900 and "26" is 1926. 1900 has no February 29, so the third
  // gap is one day. In the last three the first date is the later one.
  const Case cases[] = {
      {"1/1/1753", "1/1/1753", 1753, 1, 1, 1753, 1, 1},
      {"7/4/1776", "2/29/2000", 1776, 7, 4, 2000, 2, 29},
      {"03-01-1900", "2/28/00", 1900, 3, 1, 1900, 2, 28},
      {"12/31/9999", "1/1/1753", 9999, 12, 31, 1753, 1, 1},
      {"6/15/2026", "6/1/26", 2026, 6, 15, 1926, 6, 1},
  };
  Start();
  PassTitle(tty());
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.date1 + " and " + c.date2);
    if (k > 0) {
      ASSERT_TRUE(tty().WaitForText("Name Number 1"));
    }
    Dialog("P", "Q", c.date1, c.date2, "n", "y");
    ASSERT_TRUE(WaitForReport());
    // The gap counts without its sign, so the order of the two people does not matter.
    const Expected expected = ExpectedFor(std::labs(support::DaysFromCivil(c.y1, c.m1, c.d1) -
                                                    support::DaysFromCivil(c.y2, c.m2, c.d2)));
    EXPECT_EQ(tty().Row(5), NumberRow("Biorhythm indicated physical compatibility is . . . ",
                                      std::to_string(expected.physical)));
    EXPECT_EQ(tty().Row(7), NumberRow("Biorhythm indicated emotional compatibility is . . .",
                                      std::to_string(expected.emotional)));
    EXPECT_EQ(tty().Row(9), NumberRow("Biorhythm indicated intellectual compatibility is . ",
                                      std::to_string(expected.intellectual)));
    EXPECT_EQ(tty().Row(13), NumberRow(" * * * Average Compatibility is * * *", expected.average));
    // The last case is answered "y" too, so the test finishes with a new dialog open rather than
    // with an exit.
    tty().TypeLine("y");
  }
}

TEST_F(ProgramTest, BadAndUncountableDatesAreAskedAgain) {
  Start();
  PassTitle(tty());
  AnswerNames("Ann", "Bob");
  Answer("Date of birth, person number 1?", "13/1/50");
  Answer("Date of birth, person number 1?", "9.15.43");
  Answer("Date of birth, person number 1?", "9 / 15 / 43");
  Answer("Date of birth, person number 2?", "1/1/1700");
  Answer("Date of birth, person number 2?", "1/1/50000");
  Answer("Date of birth, person number 2?", "12/31/1999");
  ASSERT_TRUE(tty().WaitForText("Want printer on (y/n) ?"));
  const Rows rows = tty().Rows();
  // A refusal puts its message after a blank row and asks the same question again directly below.
  // Blanks around the separators are accepted, dots are not, and a year out of range gets a
  // message naming the limit it passed.
  const Rows expected = {
      "Date of birth, person number 1? 13/1/50",
      "",
      "* * * BAD DATE INPUT * * *",
      "Date of birth, person number 1? 9.15.43",
      "",
      "* * * BAD DATE INPUT * * *",
      "Date of birth, person number 1? 9 / 15 / 43",
      "",
      "Date of birth, person number 2? 1/1/1700",
      "",
      "The year 1753 is the earliest this system works.",
      "Date of birth, person number 2? 1/1/50000",
      "",
      "The year 47686 is the latest this system works.",
      "Date of birth, person number 2? 12/31/1999",
      "",
      "Want printer on (y/n) ?",
  };
  // The dialog has scrolled by now; find the first date row and compare from there.
  const auto first = std::find(rows.begin(), rows.end(), expected.front());
  ASSERT_NE(first, rows.end()) << tty().Screen();
  ExpectRowsFrom(rows, static_cast<std::size_t>(first - rows.begin()) + 1, expected);
  tty().TypeLine("y");
  // Enter alone confirms the dialog.
  Answer("Everything ok above (y/n) ?", "");
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(tty().Row(13), " * * * Average Compatibility is * * * 71 %");
  // The cleaned date is what the printer got.
  EXPECT_NE(ReadFile(printer_file()).find("Dates of birth are 9/15/43 and 12/31/1999.\r\n"),
            std::string::npos);
}

TEST_F(ProgramTest, RedoFromStartAndQuotedAnswers) {
  Start();
  PassTitle(tty());
  AnswerNames("Ann", "Bob");
  Answer("Date of birth, person number 1?", "\"9/15/43\"");
  Answer("Date of birth, person number 2?", "12/31/1999");
  // The comma makes this two answers where one is wanted, so the whole line is refused and the
  // question is asked again.
  Answer("Want printer on (y/n) ?", "y,n");
  ASSERT_TRUE(tty().WaitFor([](const Rows& rows) {
    // The match needs four rows in sequence, and k + 3 keeps the last of them within the screen.
    for (std::size_t k = 0; k + 3 < rows.size(); ++k) {
      if (rows[k] == "Want printer on (y/n) ? y,n" && rows[k + 1] == "" &&
          rows[k + 2] == "Redo from start" && rows[k + 3] == "Want printer on (y/n) ?") {
        return true;
      }
    }
    return false;
  }));
  tty().TypeLine("  n  ");
  Answer("Everything ok above (y/n) ?", "no");  // only "n" or "N" goes back
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(tty().Row(3), " . . . for Ann and Bob. . .");
}

TEST_F(ProgramTest, PrinterGetsEveryLineAndTheHeadingAgainAfterNo) {
  Start();
  PassTitle(tty());
  // A capital "Y" turns the printer on as well. The "n" at the end sends the dialog back to the
  // names after the heading has already been printed.
  Dialog("Ann", "Bob", "9/15/43", "12/31/1999", "Y", "n");
  ASSERT_TRUE(tty().WaitForText("Name Number 1"));
  EXPECT_EQ(tty().Row(3), "        Please enter the names of the two people whose");
  Dialog("Ann", "Bob", "9/15/43", "12/31/1999", "y", "y");
  ASSERT_TRUE(WaitForReport());
  tty().TypeLine("n");
  // The file is read only after the program has ended, when nothing more can be added to it.
  EXPECT_EQ(tty().WaitForExit(), 0);
  // The heading again for the pass answered "n", then the whole report.
  EXPECT_EQ(ReadFile(printer_file()), PrintedHeading("Ann", "Bob") + PrintedReport("Ann", "Bob"));
}

TEST_F(ProgramTest, WantMoreStartsANewDialogWithoutTheTitle) {
  Start();
  PassTitle(tty());
  // Equal birth dates give a gap of 0, which is 100 percent in each cycle.
  Dialog("Ann", "Bob", "9/15/43", "9/15/43", "n", "y");
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(tty().Row(13), " * * * Average Compatibility is * * * 100 %");
  tty().TypeLine("Y");
  ASSERT_TRUE(tty().WaitForRow(6, "Name Number 1"));
  EXPECT_EQ(tty().Row(15), "");
  // One day apart gives 2100 / 23, 2600 / 28 and 3100 / 33, cut to 91, 92 and 93, and so an
  // average of 92.
  Dialog("Cy", "Di", "1/1/1753", "1/2/1753", "n", "y");
  ASSERT_TRUE(WaitForReport());
  EXPECT_EQ(tty().Row(13), " * * * Average Compatibility is * * * 92 %");
  tty().TypeLine("yes");  // only "y" or "Y" goes on
  EXPECT_EQ(tty().WaitForExit(), 0);
  EXPECT_EQ(tty().Row(3), " . . . for Cy and Di. . .");
}

TEST_F(ProgramTest, LongNameWrapsInTheReportHeading) {
  const std::string long_name(75, 'N');
  Start();
  PassTitle(tty());
  Dialog(long_name, "Bob", "9/15/43", "12/31/1999", "n", "y");
  // WaitForReport() would not do here: the heading takes three rows instead of one, which moves
  // the prompt below row 15.
  ASSERT_TRUE(tty().WaitForText("Want more (y/n) ?"));
  // " . . . for " leaves 69 columns: the 75-character name starts a new row.
  EXPECT_EQ(tty().Row(3), " . . . for");
  // The name and " and" take 79 columns, so "Bob. . ." has no room left and moves to a third row.
  EXPECT_EQ(tty().Row(4), long_name + " and");
  EXPECT_EQ(tty().Row(5), "Bob. . .");
}

}  // namespace
}  // namespace velquora::e2e
