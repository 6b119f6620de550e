// The terminal side of the real binary: the fatal report, scrolling at the
// bottom of the window, the cursor, and the terminal restored on the way out.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"
#include "support/wait_until.h"

namespace velquora::e2e {
namespace {

TEST(TerminalE2eTest, PrinterFailureGivesTheFatalReportAndRestoresTheTerminal) {
  TempDir dir;
  // Its stderr line would scroll the last screen: it goes to a file here.
  TmuxSession tty(ProgramUnderTest() + " 2>" + dir.File("stderr"),
                  {{"VELQUORA_PRINTER", dir.File("missing/printer")}});
  AnswerDialogWithPrinter(tty);
  ASSERT_TRUE(tty.WaitForRow(23, "Hit any key to return to system"));
  const auto rows = tty.Rows();
  EXPECT_EQ(rows[18], "Everything ok above (y/n) ? y");
  EXPECT_EQ(rows[19], "");
  EXPECT_TRUE(std::regex_match(
      rows[20], std::regex("Device unavailable in line [0-9]+ of module [A-Z_]+ at address "
                           "[0-9A-F]{4}:[0-9A-F]{4}")))
      << rows[20];
  EXPECT_EQ(rows[21], "");
  EXPECT_FALSE(tty.Exited());
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  EXPECT_TRUE(tty.Cursor().visible);
  EXPECT_EQ(tty.Row(23), "Hit any key to return to system");  // the last screen stays
  EXPECT_EQ(ReadFile(dir.File("stderr")),
            "velquora: printer " + dir.File("missing/printer") +
                ": No such file or directory (a missing file is created, but not its folder)\n");
}

TEST(TerminalE2eTest, LineEndOnTheBottomRowScrollsTheWindow) {
  TmuxSession tty(ProgramUnderTest());
  PassTitle(tty);
  tty.TypeLine("Ann");
  tty.TypeLine("Bob");
  // Each rejected date adds three rows; four of them run past row 24.
  for (int k = 0; k < 4; ++k)
    AnswerPrompt(tty, "Date of birth, person number 1?", "99/99/99");
  ASSERT_TRUE(tty.WaitFor([](const std::vector<std::string>& rows) {
    return rows[23] == "Date of birth, person number 1?" &&
           rows[22] == "* * * BAD DATE INPUT * * *";
  }));
  const auto rows = tty.Rows();
  EXPECT_EQ(rows[22], "* * * BAD DATE INPUT * * *");
  EXPECT_EQ(rows[21], "");
  EXPECT_EQ(rows[20], "Date of birth, person number 1? 99/99/99");
  EXPECT_EQ(rows[24], "");  // row 25 is never written
  const CursorState cursor = tty.Cursor();
  EXPECT_EQ(cursor.row, 24);
  EXPECT_EQ(cursor.col, 33);
  EXPECT_TRUE(cursor.visible);
}

TEST(TerminalE2eTest, CursorHiddenOutsideInputAndShownAtThePrompt) {
  TmuxSession tty(ProgramUnderTest());
  ASSERT_TRUE(tty.WaitForText("Hit any key to continue"));
  tty.Type("x");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1"));
  const CursorState cursor = tty.Cursor();
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.col, 15);
  EXPECT_TRUE(cursor.visible);
  // The break's closing wait reads a key, but no input: the cursor is hidden.
  tty.Keys({"C-c"});
  ASSERT_TRUE(tty.WaitForRow(7, "Hit any key to return to system"));
  EXPECT_FALSE(tty.Cursor().visible);
}

// A typed line that ends on column 80 shows its end there, past the end of
// the full row, whether or not the line ran on into the next row before:
// 66 characters after the 14 of the prompt fill row 6; a 67th runs on to
// row 7, and Backspace takes it back.
TEST(TerminalE2eTest, EndOfALineThatFillsItsRowShowsOnColumn80) {
  const std::string prompt = "Name Number 1 ", full_row(66, 'a');
  struct Case {
    const char* name;
    const char* typed_after;  // after the full row, once it ran on to row 7
  };
  const Case cases[] = {{"the row just filled", nullptr}, {"a 67th character taken back", "a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tty(ProgramUnderTest());
    PassTitle(tty);
    tty.Type(full_row);
    ASSERT_TRUE(tty.WaitForRow(6, prompt + full_row));
    if (c.typed_after) {
      tty.Type(c.typed_after);
      ASSERT_TRUE(tty.WaitForRow(7, c.typed_after));
      tty.Keys({"BSpace"});
      ASSERT_TRUE(tty.WaitForRow(7, ""));
    }
    const auto on_column_80 = [&] {
      const CursorState cursor = tty.Cursor();
      return cursor.row == 6 && cursor.col == 80 && cursor.visible;
    };
    EXPECT_TRUE(support::WaitUntil(on_column_80, std::chrono::seconds(5)))
        << "the cursor is on row " << tty.Cursor().row << ", column " << tty.Cursor().col;
    EXPECT_EQ(tty.Row(6), prompt + full_row);
  }
}

}  // namespace
}  // namespace velquora::e2e
