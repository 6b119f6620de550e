#include "platform/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "frontend/console/cp437.h"
#include "frontend/console/screen.h"
#include "support/vt_model.h"

namespace velquora {
namespace {

using ::testing::IsEmpty;

using support::VtModel;
static_assert(VtModel::kCols == kScreenCols);

// The terminal, complaining of anything the renderer has no reason to send.
VtModel Terminal(int rows) {
  return VtModel(rows, VtModel::Vocabulary::kRenderer);
}

// Renders into a VtModel and checks that the terminal shows the model.
class RenderTest : public ::testing::Test {
 protected:
  std::string Frame(CursorStyle cursor = CursorStyle::kUnderline) {
    std::string out;
    renderer_.Render(screen_, cursor, Row{rows_}, out);
    vt_.Feed(out);
    EXPECT_THAT(vt_.TakeSurprises(), IsEmpty()) << out;
    EXPECT_FALSE(vt_.MidSequence()) << out;
    ExpectShown(cursor);
    return out;
  }

  void ExpectShown(CursorStyle cursor) {
    const int drawn = rows_ > kWindowRows ? kScreenRows : kWindowRows;
    for (int row = 1; row <= drawn; ++row) {
      ASSERT_EQ(vt_.RowText(row), screen_.RowText(Row{row})) << "row " << row;
    }
    ASSERT_EQ(vt_.CursorVisible(), cursor != CursorStyle::kHidden);
    // Never left waiting with a wrap pending (VTE would show no cursor).
    ASSERT_FALSE(vt_.WrapPending());
    if (cursor == CursorStyle::kHidden) return;
    EXPECT_EQ(vt_.CursorRow(), std::min(screen_.CursorRow().value(), drawn));
    EXPECT_EQ(vt_.CursorCol(), std::min(screen_.CursorCol().value(), kScreenCols));
  }

  void Put(std::string_view text) {
    for (char c : text)
      screen_.PutChar(static_cast<std::uint8_t>(c));
  }

  // A screen like the title: 22 centred lines of text.
  void FillTitle() {
    screen_.MoveCursor(Row{2}, Col{1});
    for (int line = 0; line < 22; ++line) {
      const std::string text = "Biorhythm compatibility line " + std::to_string(line);
      screen_.MoveCursor(screen_.CursorRow(), Col{1 + (80 - static_cast<int>(text.size())) / 2});
      Put(text);
      screen_.LineEnd();
    }
  }

  int rows_ = 25;
  Screen screen_;
  Renderer renderer_;
  VtModel vt_ = Terminal(25);
};

TEST_F(RenderTest, FirstFrameClearsAndDrawsEverything) {
  FillTitle();
  const std::string out = Frame(CursorStyle::kHidden);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[1;24r\x1b[H\x1b[2J", 0), 0u) << out;
  RecordProperty("full_title_screen_bytes", static_cast<int>(out.size()));
  std::printf("bytes for a full title-sized screen: %zu\n", out.size());
}

TEST_F(RenderTest, UnchangedScreenCostsNothing) {
  FillTitle();
  Frame();
  EXPECT_EQ(Frame(), "");
  EXPECT_EQ(Frame(), "");
}

TEST_F(RenderTest, CharacterTypedAtTheCursorCostsOneByte) {
  screen_.MoveCursor(Row{10}, Col{1});
  Put("Name Number 1 ");
  Frame();
  int total = 0;
  for (char c : std::string("Elisabeth")) {
    screen_.PutChar(static_cast<std::uint8_t>(c));
    const std::string out = Frame();
    EXPECT_EQ(out, std::string(1, c));
    total += static_cast<int>(out.size());
  }
  // Typing to the end of the row and on past it into the next.
  std::string long_text(80, 'x');
  for (char c : long_text) {
    screen_.PutChar(static_cast<std::uint8_t>(c));
    total += static_cast<int>(Frame().size());
  }
  const double average = total / (9.0 + 80.0);
  RecordProperty("bytes_per_typed_char_x1000", static_cast<int>(average * 1000));
  std::printf("bytes per character written at the cursor: %.3f\n", average);
  EXPECT_LE(average, 2.0);
}

TEST_F(RenderTest, LineEndAtTheBottomScrollsWithALineFeed) {
  for (int row = 1; row <= 24; ++row) {
    screen_.MoveCursor(Row{row}, Col{1});
    Put("row " + std::to_string(row));
  }
  screen_.MoveCursor(Row{25}, Col{1});
  Put("status");
  screen_.MoveCursor(Row{24}, Col{7});
  Frame();
  screen_.LineEnd();
  EXPECT_EQ(Frame(), "\r\n");
  Put("new");
  EXPECT_EQ(Frame(), "new");
  // From elsewhere on the screen: a move to row 24 first, several scrolls at once.
  screen_.MoveCursor(Row{3}, Col{5});
  Frame();
  screen_.MoveCursor(Row{24}, Col{1});
  for (int i = 0; i < 3; ++i)
    screen_.LineEnd();
  EXPECT_EQ(Frame(), "\x1b[24H\n\n\n");
}

TEST_F(RenderTest, ClearErasesInPlaceKeepingRow25) {
  FillTitle();
  screen_.MoveCursor(Row{25}, Col{1});
  Put("legend");
  Frame();
  screen_.ClearWindow();
  Put("Name Number 1 ");
  const std::string out = Frame();
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << out;
  EXPECT_LT(out.size(), 40u) << out;

  // With row 25 blank, the whole rest of the display may go.
  Screen plain;
  screen_ = plain;
  renderer_.Invalidate();
  FillTitle();
  Frame();
  screen_.ClearWindow();
  EXPECT_EQ(Frame(), "\x1b[H\x1b[J");
}

TEST_F(RenderTest, ScrollingAWholeWindowOrMoreErases) {
  FillTitle();
  Frame();
  screen_.MoveCursor(Row{24}, Col{1});
  for (int i = 0; i < 30; ++i)
    screen_.LineEnd();
  Put("end");
  EXPECT_EQ(Frame(), "\x1b[H\x1b[J\x1b[24Hend");
}

TEST_F(RenderTest, CursorVisibilityAndShapeSentOnlyWhenTheyChange) {
  screen_.MoveCursor(Row{5}, Col{10});
  Frame(CursorStyle::kHidden);
  struct Case {
    CursorStyle cursor;
    std::string bytes;
    int shape;  // the DECSCUSR shape the terminal then has
  };
  const Case cases[] = {
      {CursorStyle::kHidden, "", 0},
      {CursorStyle::kUnderline, "\x1b[5;10H\x1b[3 q\x1b[?25h", 3},
      {CursorStyle::kUnderline, "", 3},
      {CursorStyle::kBlock, "\x1b[1 q", 1},
      {CursorStyle::kHidden, "\x1b[?25l", 1},
      {CursorStyle::kBlock, "\x1b[?25h", 1},
      {CursorStyle::kShown, "\x1b[0 q", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Frame(c.cursor), c.bytes);
    EXPECT_EQ(vt_.CursorShape(), c.shape);
  }
}

TEST_F(RenderTest, GlyphsAreCodePage437InUtf8) {
  struct Case {
    std::uint8_t code;
    std::string bytes;
  };
  const Case cases[] = {
      {'A', "A"},      {1, "\u263a"},   {7, "\u2022"},    {13, "\u266a"},   {27, "\u2190"},
      {127, "\u2302"}, {130, "\u00e9"}, {0xe1, "\u00df"}, {0xdb, "\u2588"}, {0xff, "\u00a0"},
  };
  screen_.MoveCursor(Row{3}, Col{2});
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    screen_.MoveCursor(Row{3}, Col{1});
    screen_.PutChar(c.code);
    EXPECT_EQ(Frame(), "\r" + c.bytes);
  }
  // Code 0 shows as a blank: over a blank it changes nothing.
  screen_.MoveCursor(Row{3}, Col{1});
  screen_.PutChar(0);
  EXPECT_EQ(Frame(), "\r ");
  screen_.MoveCursor(Row{3}, Col{1});
  screen_.PutChar(0);
  EXPECT_EQ(Frame(), "");
}

TEST_F(RenderTest, PastTheEndCursorShowsOnColumn80AndWrapsOnlyWithTheModel) {
  screen_.MoveCursor(Row{23}, Col{1});
  Put(std::string(79, '-'));
  Frame();
  screen_.PutChar('|');
  ASSERT_EQ(screen_.CursorCol(), kPastEndCol);
  // The terminal's cursor is on column 80 with a wrap pending: an explicit
  // move ends that state.
  EXPECT_EQ(Frame(), "|\x1b[23;80H");
  EXPECT_EQ(vt_.CursorCol(), 80);
  EXPECT_EQ(Frame(), "");  // and stays out of it
  // Overwriting column 80 then needs no move, and the wrap the character
  // leaves pending is ended again.
  screen_.MoveCursor(Row{23}, Col{80});
  screen_.PutChar('!');
  EXPECT_EQ(Frame(), "!\x1b[23;80H");
  screen_.PutChar('n');  // the model moves to row 24 only now
  Frame();
  // Row 24, column 80 then past the end: no scroll may happen on the terminal.
  screen_.MoveCursor(Row{24}, Col{80});
  screen_.PutChar('#');
  Frame();
  Frame(CursorStyle::kHidden);
  screen_.MoveCursor(Row{1}, Col{1});
  Put("top");
  Frame();
}

TEST_F(RenderTest, Row25IsDrawnOnlyWhenTheTerminalHasIt) {
  rows_ = 24;
  vt_ = Terminal(24);
  screen_.MoveCursor(Row{25}, Col{1});
  Put("legend");
  screen_.MoveCursor(Row{1}, Col{1});
  Put("top");
  EXPECT_EQ(Frame().find("legend"), std::string::npos);
  rows_ = 26;
  vt_ = Terminal(26);
  EXPECT_NE(Frame().find("legend"), std::string::npos);
}

// Random edits against the terminal model: whatever the mix of writes, line
// ends, scrolls, clears and moves, the terminal ends up showing the model.
TEST_F(RenderTest, RandomEditsAlwaysLeaveTheTerminalShowingTheModel) {
  std::mt19937 random(20240611);
  const CursorStyle styles[] = {CursorStyle::kHidden, CursorStyle::kShown, CursorStyle::kUnderline,
                                CursorStyle::kBlock};
  for (int frame = 0; frame < 2000; ++frame) {
    SCOPED_TRACE(frame);
    const int edits = static_cast<int>(random() % 40);
    for (int e = 0; e < edits; ++e) {
      const unsigned kind = random() % 100;
      if (kind < 70) {
        screen_.PutChar(static_cast<std::uint8_t>(random() % 256));
      } else if (kind < 88) {
        screen_.LineEnd();
      } else if (kind < 98) {
        // Half the moves go to the edges, where wrapping and scrolling bite.
        constexpr int kEdgeRows[] = {1, 23, 24, 25};
        constexpr int kEdgeCols[] = {1, 2, 79, 80, 81};
        const bool edge = random() % 2 == 0;
        screen_.MoveCursor(
            Row{edge ? kEdgeRows[random() % 4] : 1 + static_cast<int>(random() % 25)},
            Col{edge ? kEdgeCols[random() % 5] : 1 + static_cast<int>(random() % 81)});
      } else {
        screen_.ClearWindow();
      }
    }
    Frame(styles[random() % 4]);
    if (HasFatalFailure()) return;
  }
}

TEST_F(RenderTest, RestoreLeavesTheCursorBelowTheLastUsedRow) {
  struct Case {
    int terminal_rows;
    int last_row;  // 0: nothing written
    std::string cursor_bytes;
  };
  const Case cases[] = {
      {25, 0, "\x1b[H"},        {25, 10, "\x1b[11H"},     {25, 24, "\x1b[25H"},
      {25, 25, "\x1b[25H\r\n"}, {24, 24, "\x1b[24H\r\n"}, {30, 25, "\x1b[26H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor_bytes);
    Screen screen;
    if (c.last_row > 0) {
      screen.MoveCursor(Row{c.last_row}, Col{3});
      screen.PutChar('x');
    }
    Renderer renderer;
    std::string out;
    renderer.Render(screen, CursorStyle::kBlock, Row{c.terminal_rows}, out);
    out.clear();
    renderer.AppendRestore(out);
    EXPECT_EQ(out, "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h" + c.cursor_bytes);
  }
  // Nothing shown yet: nothing to restore.
  std::string out;
  Renderer().AppendRestore(out);
  EXPECT_EQ(out, "");
}

TEST_F(RenderTest, NoticeReplacesTheScreenUntilTheNextFullRepaint) {
  FillTitle();
  Frame();
  std::string out;
  renderer_.RenderNotice(Row{20}, Col{60}, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[r\x1b[H\x1b[2Jvelquora needs 80x24; this is 60x20");
  std::string restore;
  renderer_.AppendRestore(restore);
  EXPECT_EQ(restore, "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[2H");  // one row, whatever the width
  vt_ = Terminal(25);
  const std::string repaint = Frame();
  EXPECT_EQ(repaint.rfind("\x1b[0m\x1b[1;24r\x1b[H\x1b[2J", 0), 0u);
}

// The notice is one row at any width: the whole text where it fits, a short
// form where that fits, cut to the width below that.
TEST(RenderNoticeTest, NoticeFitsTheWidth) {
  const struct {
    int cols;
    std::string text;
  } cases[] = {
      {79, "velquora needs a terminal of at least 80x24; this one is 79x20"},
      {62, "velquora needs a terminal of at least 80x24; this one is 62x20"},
      {61, "velquora needs 80x24; this is 61x20"},
      {35, "velquora needs 80x24; this is 35x20"},
      {20, "velquora needs 80x24"},
      {1, "v"},
  };
  constexpr std::string_view kEraseDisplay = "\x1b[2J";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cols);
    std::string out;
    Renderer().RenderNotice(Row{20}, Col{c.cols}, out);
    const std::size_t erase = out.rfind(kEraseDisplay);
    ASSERT_NE(erase, std::string::npos) << out;
    EXPECT_EQ(out.substr(erase + kEraseDisplay.size()), c.text);
  }
}

// The terminal's keypad-transmit strings: on with every full repaint (the
// start, a return from the shell, a resize) and with the notice, off in the
// restore, which the signal handlers also send.
TEST(RenderOptionsTest, KeypadTransmitOnWithEveryRepaintOffInTheRestore) {
  Renderer renderer(RenderOptions{.keypad_on = "\x1b[?1h\x1b=", .keypad_off = "\x1b[?1l\x1b>"});
  Screen screen;
  std::string out;
  renderer.Render(screen, CursorStyle::kUnderline, Row{25}, out);
  EXPECT_EQ(out.rfind("\x1b[?1h\x1b=\x1b[0m\x1b[1;24r", 0), 0u) << out;
  out.clear();
  renderer.Render(screen, CursorStyle::kUnderline, Row{25}, out);
  EXPECT_EQ(out, "");
  renderer.Invalidate();
  renderer.Render(screen, CursorStyle::kUnderline, Row{25}, out);
  EXPECT_EQ(out.rfind("\x1b[?1h\x1b=", 0), 0u) << out;
  out.clear();
  renderer.RenderNotice(Row{20}, Col{60}, out);
  EXPECT_EQ(out.rfind("\x1b[?1h\x1b=", 0), 0u) << out;
  out.clear();
  renderer.AppendRestore(out);
  EXPECT_EQ(out, "\x1b[r\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1l\x1b>\x1b[2H");
}

// The Linux console ignores DECSCUSR (and would print its final byte): its
// own codes give the underline, the lower half and its default.
TEST_F(RenderTest, LinuxConsoleGetsItsOwnCursorShapes) {
  renderer_ = Renderer(RenderOptions{.console_cursor = true});
  screen_.MoveCursor(Row{5}, Col{10});
  const struct {
    CursorStyle cursor;
    std::string bytes;
    int shape;
  } cases[] = {
      {CursorStyle::kUnderline, "\x1b[?2c", 2},
      {CursorStyle::kBlock, "\x1b[?4c", 4},
      {CursorStyle::kShown, "\x1b[?0c", 0},
  };
  Frame(CursorStyle::kHidden);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_NE(Frame(c.cursor).find(c.bytes), std::string::npos);
    EXPECT_EQ(vt_.ConsoleCursorShape(), c.shape);
    EXPECT_EQ(vt_.CursorShape(), 0);  // no DECSCUSR at all
  }
  Frame(CursorStyle::kBlock);
  std::string restore;
  renderer_.AppendRestore(restore);
  EXPECT_EQ(restore, "\x1b[r\x1b[0m\x1b[?0c\x1b[?25h\x1b[H");
}

}  // namespace
}  // namespace velquora
