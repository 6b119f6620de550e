// The real binary under several terminal types: the keys of the type's
// terminfo entry, keypad-transmit mode on and off, the Linux console's
// cursor codes, a type that cannot move the cursor; and the keys and the
// cursor that no terminal may get wrong: the past-the-end cursor, glyphs
// with control codes, Alt with a control key, an unfinished string.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/e2e_support.h"
#include "e2e/tmux_session.h"
#include "platform/terminfo.h"
#include "support/wait_until.h"

namespace velquora::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kNameRow = 6;

// What the program has written, polled until `needle` appears after `from`.
bool WaitForOutput(TmuxSession& tty, std::string_view needle, std::size_t from = 0) {
  return support::WaitUntil([&] { return tty.Output().find(needle, from) != std::string::npos; },
                            10s, 20ms);
}

TerminalType Entry(const std::string& name) {
  const Result<TerminalType> type = LoadTerminalType(name);
  EXPECT_TRUE(type && type->known) << name << ": " << (type ? "" : type.refusal().text);
  return type ? *type : TerminalType{};
}

// The bytes the terminal sends for a key, from its terminfo entry.
std::string KeyBytes(const TerminalType& type, std::string_view capability) {
  for (const KeyString& key : HonouredKeyStrings(type.name)) {
    if (key.capability == capability) return key.bytes;
  }
  ADD_FAILURE() << type.name << " has no " << capability;
  return "";
}

// Del, Ins, Ctrl+Left and Shift+End as the terminal itself sends them in
// keypad-transmit mode, each followed by typing; nothing typed is lost, and
// the program turns keypad-transmit mode on at its start and off at its end.
void EditWithTheKeysOf(const std::string& term) {
  SCOPED_TRACE(term);
  const TerminalType type = Entry(term);
  ASSERT_FALSE(type.render.keypad_on.empty());
  TmuxSession tty(ProgramUnderTest(), {{"TERM", term}}, 80, 25, /*record=*/true);
  PassTitle(tty);
  ASSERT_TRUE(WaitForOutput(tty, type.render.keypad_on));
  EXPECT_EQ(tty.Output().find(type.render.keypad_on), 0u) << "keypad-transmit mode first";
  tty.Type("abc def");
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 abc def"));
  tty.SendBytes(KeyBytes(type, "kLFT5"));        // Ctrl+Left: to the start of "def"
  tty.SendBytes(KeyBytes(type, "kdch1"));        // Del: "abc ef"
  tty.SendBytes(KeyBytes(type, "kich1") + "X");  // Ins, then typed at once
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 abc Xef"));
  tty.SendBytes(KeyBytes(type, "kEND") + "12 xy");  // Shift+End, and typing in the same burst
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 abc Xef12 xy"));
  tty.Type("z");  // typed on its own, later
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 abc Xef12 xyz"));
  tty.Enter();
  ASSERT_TRUE(tty.WaitForRow(8, "Name Number 2"));
  tty.Keys({"C-c"});
  ASSERT_TRUE(tty.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_EQ(tty.SttyAfter(), tty.SttyBefore());
  const std::size_t closing = tty.Output().rfind("Hit any key to return to system");
  EXPECT_TRUE(WaitForOutput(tty, type.render.keypad_off, closing)) << "keypad-transmit mode off";
}

TEST(TerminalTypesE2eTest, StKeysInKeypadTransmitMode) {
  EditWithTheKeysOf("st-256color");
}

TEST(TerminalTypesE2eTest, RxvtUnicodeKeysWithTheirDollarAndSs3Forms) {
  EditWithTheKeysOf("rxvt-unicode");
}

// The Linux console ignores DECSCUSR (and would print its q): its own codes
// shape the cursor there.
TEST(TerminalTypesE2eTest, LinuxConsoleGetsItsOwnCursorCodes) {
  TmuxSession tty(ProgramUnderTest(), {{"TERM", "linux"}}, 80, 25, /*record=*/true);
  PassTitle(tty);
  tty.Keys({"IC"});
  ASSERT_TRUE(WaitForOutput(tty, "\x1b[?4c"));  // the lower half, in insert mode
  tty.Keys({"C-c"});
  EXPECT_EQ(PressKeysUntilExit(tty), 0);
  EXPECT_TRUE(WaitForOutput(tty, "\x1b[?0c"));
  const std::string output = tty.Output();
  EXPECT_NE(output.find("\x1b[?2c"), std::string::npos);  // the underline at the prompt
  for (const char* decscusr : {"\x1b[0 q", "\x1b[1 q", "\x1b[3 q"})
    EXPECT_EQ(output.find(decscusr), std::string::npos);
}

TEST(TerminalTypesE2eTest, ATypeThatCannotMoveTheCursorIsRefusedAnUnknownOneIsXtermLike) {
  {
    TmuxSession tty(ProgramUnderTest(), {{"TERM", "dumb"}});
    EXPECT_EQ(tty.WaitForExit(), 1);
    const auto rows = tty.Rows();
    EXPECT_EQ(rows[0], "velquora: terminal type \"dumb\" cannot move the cursor");
    EXPECT_EQ(rows[1], "");
  }
  TmuxSession tty(ProgramUnderTest(), {{"TERM", "velquora-no-such-terminal"}});
  PassTitle(tty);
  tty.Type("Ann");
  tty.SendBytes("\x1b[D\x1b[DX");  // Left twice, the built-in xterm forms
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 AXn"));
}

// A line ending exactly in column 80 leaves the cursor past the end, which
// is shown on column 80: placed there, not left with a wrap pending (tmux
// would report column 81).
TEST(TerminalTypesE2eTest, PastTheEndCursorIsPlacedOnColumn80) {
  TmuxSession tty(ProgramUnderTest());
  PassTitle(tty);
  const std::string name(66, 'n');
  tty.Type(name);
  ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 " + name));
  const CursorState cursor = tty.Cursor();
  EXPECT_EQ(cursor.row, kNameRow);
  EXPECT_EQ(cursor.col, 80);
  EXPECT_TRUE(cursor.visible);
  tty.Type("x");  // the next character goes to the next row
  ASSERT_TRUE(tty.WaitForRow(kNameRow + 1, "x"));
  EXPECT_EQ(tty.Cursor().col, 2);
}

// The section sign (code 21, Ctrl+U's) and the heart (3, Ctrl+C's) typed as
// characters stay in the name, up to the report's heading.
TEST(TerminalTypesE2eTest, GlyphsWithControlCodesAreKeptInTheName) {
  TmuxSession tty(ProgramUnderTest());
  PassTitle(tty);
  tty.Type("A\u00a7B\u2665\rBob\r9/15/43\r12/31/1999\rn\ry\r");
  ASSERT_TRUE(tty.WaitForText("Want more (y/n) ?"));
  EXPECT_EQ(tty.Row(3), " . . . for A\u00a7B\u2665 and Bob. . .");
}

// Keys that start what could be more (a string, a sequence) or that are Alt
// with a control key are one refused key each: one bell, the line not
// accepted, and the keys typed after them typed.
TEST(TerminalTypesE2eTest, RefusedKeysRingOnceAndSwallowNothing) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"Alt+]", "\x1b]"},
      {"Alt+[", "\x1b["},
      {"Alt+Enter", "\x1b\r"},
      {"Ctrl+Alt+A", "\x1b\x01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession tty(ProgramUnderTest(), {}, 80, 25, /*record=*/true);
    PassTitle(tty);
    tty.Type("Ann");
    ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 Ann"));
    const std::size_t before = tty.Output().size();
    tty.SendBytes(c.bytes);
    ASSERT_TRUE(WaitForOutput(tty, "\a", before));
    tty.Type("e");
    ASSERT_TRUE(tty.WaitForRow(kNameRow, "Name Number 1 Anne"));
    const std::string after = tty.Output().substr(before);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 1);
    EXPECT_EQ(tty.Row(8), "");
    tty.Enter();
    ASSERT_TRUE(tty.WaitForRow(8, "Name Number 2"));
  }
}

}  // namespace
}  // namespace velquora::e2e
