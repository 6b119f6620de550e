/*
 * Checks a screen of 25 rows by 80 columns on which rows 1-24 form a window that scrolls and
 * clears, while row 25 stays put. The tests write with PutChar, MoveCursor and LineEnd, then read
 * back cells, row text, the cursor and the counters. Several depend on the wrap being delayed: a
 * full row leaves the cursor past its end until the next character or line end.
 */
#include "frontend/console/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace velquora {
namespace {

void Put(Screen& screen, std::string_view text) {
  // The cast keeps codes from 128 up positive where char is signed.
  for (char c : text)
    screen.PutChar(static_cast<std::uint8_t>(c));
}

// Writes "row N" at column 1 of each of rows 1-25.
void LabelRows(Screen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    // Each row is reached by moving the cursor, since a LineEnd at row 24 would scroll the labels.
    screen.MoveCursor(Row{row}, Col{1});
    Put(screen, "row " + std::to_string(row));
  }
}

TEST(Screen, StartsBlankWithTheCursorHiddenAtTheTopLeft) {
  Screen screen;
  EXPECT_EQ(screen.ToText(), std::string(25, '\n'));
  EXPECT_EQ(screen.At(Row{25}, Col{80}), 32);
  EXPECT_EQ(screen.CursorRow(), Row{1});
  EXPECT_EQ(screen.CursorCol(), Col{1});
  EXPECT_FALSE(screen.CursorVisible());
}

TEST(Screen, TheEightiethColumnLeavesTheCursorPastTheEndOnItsRow) {
  Screen screen;
  screen.MoveCursor(Row{23}, Col{1});
  Put(screen, std::string(80, 'x'));
  EXPECT_EQ(screen.CursorRow(), Row{23});
  EXPECT_EQ(screen.CursorCol(), kPastEndCol);
  EXPECT_EQ(screen.ScrollCount(), 0u);
  EXPECT_EQ(screen.RowText(Row{24}), "");

  // The next character moves on first.
  Put(screen, "y");
  EXPECT_EQ(screen.At(Row{24}, Col{1}), 'y');
  EXPECT_EQ(screen.CursorRow(), Row{24});
  EXPECT_EQ(screen.CursorCol(), Col{2});
}

TEST(Screen, LineEndAfterAFullRowAdvancesOneRow) {
  Screen screen;
  Put(screen, std::string(80, 'x'));
  // The cursor still waits on row 1, so this gives row 2; wrapping first and then ending the line
  // would give row 3.
  screen.LineEnd();
  EXPECT_EQ(screen.CursorRow(), Row{2});
  EXPECT_EQ(screen.CursorCol(), Col{1});
}

TEST(Screen, LineEndsOnTheBottomRowsScrollOnlyTheWindow) {
  struct Case {
    int from_row;
  };
  // Row 25 lies outside the window, yet a line end there also scrolls it and leaves the cursor on
  // row 24.
  for (Case c : {Case{24}, Case{25}}) {
    SCOPED_TRACE(c.from_row);
    Screen screen;
    LabelRows(screen);
    screen.MoveCursor(Row{c.from_row}, Col{7});
    screen.LineEnd();
    EXPECT_EQ(screen.CursorRow(), Row{24});
    EXPECT_EQ(screen.CursorCol(), Col{1});
    EXPECT_EQ(screen.ScrollCount(), 1u);
    EXPECT_EQ(screen.RowText(Row{1}), "row 2");
    EXPECT_EQ(screen.RowText(Row{23}), "row 24");
    EXPECT_EQ(screen.RowText(Row{24}), "");
    EXPECT_EQ(screen.RowText(Row{25}), "row 25");
  }
}

TEST(Screen, LineEndAboveTheBottomOnlyMovesDown) {
  Screen screen;
  LabelRows(screen);
  // Row 23 is the lowest row with room below it in the window.
  screen.MoveCursor(Row{23}, Col{40});
  screen.LineEnd();
  EXPECT_EQ(screen.CursorRow(), Row{24});
  EXPECT_EQ(screen.CursorCol(), Col{1});
  EXPECT_EQ(screen.ScrollCount(), 0u);
  EXPECT_EQ(screen.RowText(Row{1}), "row 1");
}

TEST(Screen, WritingPastRow24ScrollsCharacterByCharacter) {
  Screen screen;
  screen.MoveCursor(Row{24}, Col{1});
  // The 80 a's fill row 24 without scrolling; "b" then scrolls them up to row 23 and lands in
  // column 1.
  Put(screen, std::string(80, 'a') + "bc");
  EXPECT_EQ(screen.ScrollCount(), 1u);
  EXPECT_EQ(screen.RowText(Row{23}), std::string(80, 'a'));
  EXPECT_EQ(screen.RowText(Row{24}), "bc");
  EXPECT_EQ(screen.RowText(Row{25}), "");
}

TEST(Screen, ClearWindowKeepsRow25AndTheVisibilityFlag) {
  Screen screen;
  LabelRows(screen);
  // The cursor starts hidden, so only a flag turned on can show that clearing keeps it.
  screen.SetCursorVisible(true);
  screen.MoveCursor(Row{12}, Col{30});
  screen.ClearWindow();
  std::string expected(24, '\n');
  expected += "row 25\n";
  EXPECT_EQ(screen.ToText(), expected);
  EXPECT_EQ(screen.CursorRow(), Row{1});
  EXPECT_EQ(screen.CursorCol(), Col{1});
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.ClearCount(), 1u);
}

TEST(Screen, RowTextDrawsGlyphsAndTrimsOnlyTrailingBlanks) {
  Screen screen;
  Put(screen, std::string("  a\x01\x82\0b", 7));
  // Fills columns 8-10 with blank, code 0, blank; all three are trimmed, while the code 0 in
  // column 6 stays because "b" follows it.
  Put(screen, std::string(" \0 ", 3));
  EXPECT_EQ(screen.RowText(Row{1}), "  a\xE2\x98\xBA\xC3\xA9 b");
  EXPECT_EQ(screen.At(Row{1}, Col{6}), 0);  // the code is kept; only its drawing is a blank
}

}  // namespace
}  // namespace velquora
