// The keyboard side of the real binary: editing keys as a terminal sends
// them, the lone Esc, the break key in its forms, and type-ahead.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"

namespace velquora::e2e {
namespace {

TEST(KeyboardE2eTest, EditingKeysChangeTheLineAsTyped) {
  TmuxSession tty(ProgramUnderTest());
  PassTitle(tty);
  tty.Type("Hllo Wrld");
  tty.Keys({"Home", "Right", "IC"});  // insert mode
  tty.Type("e");
  tty.Keys({"End", "Left", "Left", "Left"});
  tty.Type("o");  // the cursor keys ended insert mode: this overwrites the r
  tty.Keys({"End", "BSpace", "BSpace"});
  tty.Type("ld!");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Hello Wold!"));
  tty.Keys({"C-a"});  // an ordinary character, shown as the PC's symbol
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Hello Wold!\u263A"));
  tty.Keys({"Home", "C-e"});
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1"));
  tty.TypeLine("Ann");
  ASSERT_TRUE(tty.WaitForRow(8, "Name Number 2"));
}

TEST(KeyboardE2eTest, LoneEscErasesTheLine) {
  TmuxSession tty(ProgramUnderTest());
  PassTitle(tty);
  tty.Type("some name");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 some name"));
  tty.Keys({"Escape"});  // alone: decided after 50 ms without further bytes
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1"));
  tty.Type("Ann");
  ASSERT_TRUE(tty.WaitForRow(6, "Name Number 1 Ann"));
}

// The break in its forms: Ctrl+C is a key of the line editor and breaks
// after the typed text wherever the cursor is; SIGINT breaks where the
// output stands, at the title as at a prompt. "*Break*" has no line end
// before it, and the closing steps' one line end puts the key prompt on the
// very next row.
TEST(KeyboardE2eTest, BreakShowsWhereItCameAndEndsClean) {
  enum class How { kCtrlCAfterHome, kSigint };
  struct Case {
    const char* name;
    const char* typed;  // nullptr: the break comes at the title
    How how;
    int row;
    const char* broken_row;
  };
  const Case cases[] = {
      {"Ctrl+C at a prompt", "Ann Lee", How::kCtrlCAfterHome, 6, "Name Number 1 Ann Lee*Break*"},
      {"SIGINT at the title", nullptr, How::kSigint, 23,
       "                         Hit any key to continue . . . *Break*"},
      {"SIGINT at a prompt", "Ann", How::kSigint, 6, "Name Number 1 Ann*Break*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmuxSession tty(ProgramUnderTest());
    if (c.typed) {
      PassTitle(tty);
      tty.Type(c.typed);
      ASSERT_TRUE(tty.WaitForRow(6, std::string("Name Number 1 ") + c.typed));
    } else {
      ASSERT_TRUE(tty.WaitForText("Hit any key to continue"));
    }
    if (c.how == How::kCtrlCAfterHome) {
      tty.Keys({"Home", "C-c"});
    } else {
      ASSERT_TRUE(tty.Signal(SIGINT));
    }
    ASSERT_TRUE(tty.WaitForText("*Break*"));
    EXPECT_EQ(tty.Row(c.row), c.broken_row);
    ASSERT_TRUE(tty.WaitForRow(c.row + 1, "Hit any key to return to system"));
    EXPECT_EQ(PressKeysUntilExit(tty), 0);
    EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
    EXPECT_TRUE(tty.Cursor().visible);
  }
}

TEST(KeyboardE2eTest, AWholeDialogPastedAtOnceIsTakenInOrder) {
  TmuxSession tty(ProgramUnderTest());
  ASSERT_TRUE(tty.WaitForText("Hit any key to continue"));
  // The title's key, then every answer, in one burst; terminals send a
  // pasted line end as CR.
  tty.Type("x");
  tty.Type("Ann\rBob\r9/15/43\r12/31/1999\rn\ry\r");
  ASSERT_TRUE(tty.WaitForRow(15, "Want more (y/n) ?"));
  EXPECT_EQ(tty.Row(3), " . . . for Ann and Bob. . .");
  EXPECT_EQ(tty.Row(13), " * * * Average Compatibility is * * * 71 %");
}

}  // namespace
}  // namespace velquora::e2e
