/*
 * Checks the line editor by feeding it keys and comparing the state it ends in with a table row.
 * Each test hands its rows to RunCases, which builds a fresh LineEditor from the row's line,
 * position and insert mode, applies the keys in order and compares line, position, mode and last
 * outcome. No editor is shared between rows, so their order does not matter.
 */
#include "frontend/keyboard/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquora {
namespace {

// Makes the key a keyboard press gives for this code, so a control code can act as a command: C(8)
// deletes a character, while Key::Glyph(8) types one.
constexpr Key C(std::uint8_t code) {
  return Key::Char(code);
}
constexpr Key S(std::uint8_t scan) {
  return Key::Special(scan);
}

std::vector<Key> Typed(const std::string& text) {
  std::vector<Key> keys;
  // The cast to an unsigned byte keeps codes above 127 positive where char is signed: '\x82'
  // becomes 130, not -126.
  for (char c : text)
    keys.push_back(C(static_cast<std::uint8_t>(c)));
  return keys;
}

// A line, an edit position and an insert mode before and after some keys;
// `outcome` is what the last key returned.
struct Case {
  const char* name;
  std::string line;
  std::size_t position;
  bool insert;
  std::vector<Key> keys;
  std::string want_line;
  std::size_t want_position;
  bool want_insert;
  // Rows leave this out unless the last key accepts, breaks or rings the bell.
  EditOutcome want_outcome = EditOutcome::kContinue;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor(c.line, c.position, c.insert);
    EditOutcome outcome = EditOutcome::kContinue;
    // Only the last outcome survives the loop, so a bell from an earlier key would pass unseen;
    // the rows that expect a bell use a single key.
    for (Key key : c.keys)
      outcome = editor.Apply(key);
    EXPECT_EQ(editor.line(), c.want_line);
    EXPECT_EQ(editor.position(), c.want_position);
    EXPECT_EQ(editor.insert_mode(), c.want_insert);
    EXPECT_EQ(outcome, c.want_outcome);
  }
}

// Overwriting past the end lengthens the line, so XYZ at 1 in ab gives aXYZ. The last row's
// expected text is split before its final b because a hex escape takes in every hex digit after
// it, and \x7fb would be read as one number.
TEST(LineEditor, TypingOverwritesOrInserts) {
  RunCases({
      {"overwrite replaces", "abcd", 1, false, Typed("XY"), "aXYd", 3, false},
      {"overwrite extends at end", "ab", 1, false, Typed("XYZ"), "aXYZ", 4, false},
      {"insert inserts", "abcd", 1, true, Typed("XY"), "aXYbcd", 3, true},
      {"control chars are typed",
       "",
       0,
       false,
       {C(1), C(4), C(15), C(16), C(17), C(19), C(22), C(26)},
       "\x01\x04\x0f\x10\x11\x13\x16\x1a",
       8,
       false},
      {"high codes are typed", "", 0, false, {C(130), C(255)}, "\x82\xff", 2, false},
      // Typed as glyphs, the codes of Ctrl+U, Ctrl+C, Enter, Esc, Backspace,
      // Tab and Ctrl+R are characters like any other, in either mode.
      {"glyphs with control codes are typed",
       "ab",
       1,
       true,
       {Key::Glyph(21), Key::Glyph(3), Key::Glyph(13), Key::Glyph(27), Key::Glyph(8), Key::Glyph(9),
        Key::Glyph(18), Key::Glyph(127)},
       "a\x15\x03\x0d\x1b\x08\x09\x12\x7f"
       "b",
       9,
       true},
  });
}

TEST(LineEditor, EnterAcceptsAnywhereAndEndsInsertMode) {
  RunCases({
      {"Enter mid-line", "abc", 1, true, {C(chars::kEnter)}, "abc", 1, false, EditOutcome::kAccept},
      {"Enter on empty", "", 0, false, {C(13)}, "", 0, false, EditOutcome::kAccept},
  });
}

// Backspace at 2 in abcd removes b and steps back to 1; at 0 it removes the first character
// instead, as Del would. Both keep insert mode, while Ctrl+End and Esc turn it off. Having nothing
// to delete rings no bell.
TEST(LineEditor, Deleting) {
  RunCases({
      {"Backspace mid-line", "abcd", 2, true, {C(chars::kBackspace)}, "acd", 1, true},
      {"Backspace at end", "abc", 3, false, {C(8)}, "ab", 2, false},
      {"Backspace at 0 deletes first", "abc", 0, false, {C(8)}, "bc", 0, false},
      {"Backspace on empty", "", 0, false, {C(8)}, "", 0, false},
      {"Del mid-line", "abcd", 1, true, {S(scan::kDel)}, "acd", 1, true},
      {"Del at end", "abc", 3, false, {S(scan::kDel)}, "abc", 3, false},
      {"Ctrl+End erases to end", "abcd", 2, true, {S(scan::kCtrlEnd)}, "ab", 2, false},
      {"Ctrl+E erases to end", "abcd", 0, false, {C(chars::kCtrlE)}, "", 0, false},
      {"Esc erases line", "abcd", 2, true, {C(chars::kEsc)}, "", 0, false},
      {"Ctrl+U erases line", "abcd", 4, false, {C(chars::kCtrlU)}, "", 0, false},
  });
}

// Insert mode ends even when the position cannot change, as with Ctrl+] at 0, and for Ctrl+J,
// which moves nothing. Moving right at the end lengthens the line by a blank, so two presses on an
// empty line leave two blanks.
TEST(LineEditor, MovesEndInsertMode) {
  RunCases({
      {"Left", "abc", 2, true, {S(scan::kLeft)}, "abc", 1, false},
      {"Ctrl+] at 0", "abc", 0, true, {C(chars::kCtrlRightBracket)}, "abc", 0, false},
      {"Right", "abc", 1, true, {S(scan::kRight)}, "abc", 2, false},
      {"Ctrl+\\ at end appends blank",
       "abc",
       3,
       false,
       {C(chars::kCtrlBackslash)},
       "abc ",
       4,
       false},
      {"Right on empty", "", 0, false, {S(scan::kRight), S(scan::kRight)}, "  ", 2, false},
      {"Home", "abc", 2, true, {S(scan::kHome)}, "abc", 0, false},
      {"Ctrl+K", "abc", 2, false, {C(chars::kCtrlK)}, "abc", 0, false},
      {"End", "abc", 0, true, {S(scan::kEnd)}, "abc", 3, false},
      {"Ctrl+N", "abc", 0, false, {C(chars::kCtrlN)}, "abc", 3, false},
      {"Ctrl+J does nothing", "abc", 1, true, {C(chars::kCtrlJ)}, "abc", 1, false},
  });
}

TEST(LineEditor, WordMovesOverMixedSeparators) {
  // Accented letters (130 = e acute) separate words like punctuation.
  const std::string line = "ab, 12--x\x82y  z9";
  // Words in this line start at 0, 4, 8, 10 and 13, and its length is 15. A move right goes to the
  // next start, or to the end when no word follows; a move left goes to the nearest start before
  // the position, or to 0. From 8, four moves left give 4, 0, 0, 0.
  RunCases({
      {"Ctrl+Right from word start", line, 0, true, {S(scan::kCtrlRight)}, line, 4, false},
      {"Ctrl+F from mid-word", line, 5, false, {C(chars::kCtrlF)}, line, 8, false},
      {"Ctrl+Right steps",
       line,
       0,
       false,
       {S(scan::kCtrlRight), S(scan::kCtrlRight), S(scan::kCtrlRight)},
       line,
       10,
       false},
      {"Ctrl+Right over blanks", line, 10, false, {S(scan::kCtrlRight)}, line, 13, false},
      {"Ctrl+Right to end", line, 13, false, {S(scan::kCtrlRight)}, line, 15, false},
      {"Ctrl+Right trailing separators", "ab  ", 0, false, {S(scan::kCtrlRight)}, "ab  ", 4, false},
      {"Ctrl+Left from end", line, 15, true, {S(scan::kCtrlLeft)}, line, 13, false},
      {"Ctrl+B over separators", line, 13, false, {C(chars::kCtrlB)}, line, 10, false},
      {"Ctrl+Left from mid-word", line, 6, false, {S(scan::kCtrlLeft)}, line, 4, false},
      {"Ctrl+Left steps to 0",
       line,
       8,
       false,
       {S(scan::kCtrlLeft), S(scan::kCtrlLeft), S(scan::kCtrlLeft), S(scan::kCtrlLeft)},
       line,
       0,
       false},
      {"Ctrl+Left over leading blanks", "  ab", 2, false, {S(scan::kCtrlLeft)}, "  ab", 0, false},
  });
}

TEST(LineEditor, InsToggles) {
  RunCases({
      {"Ins on", "ab", 1, false, {S(scan::kIns)}, "ab", 1, true},
      {"Ctrl+R off", "ab", 1, true, {C(chars::kCtrlR)}, "ab", 1, false},
      {"insert after Ins", "ab", 1, false, {S(scan::kIns), C('X')}, "aXb", 2, true},
  });
}

// A Tab on a stop goes a full eight further, from 8 to 16. From 5 it writes three blanks:
// overwriting, they replace f, g and h; inserting, they push fghij right. Overwriting the shorter
// abcdefg, the third blank lengthens the line.
TEST(LineEditor, TabPadsToNextMultipleOfEight) {
  RunCases({
      {"from 0", "", 0, false, {C(chars::kTab)}, std::string(8, ' '), 8, false},
      {"from 3 at end", "abc", 3, false, {C(9)}, "abc     ", 8, false},
      {"from 8 is a full stop",
       "abcdefgh",
       8,
       false,
       {C(9)},
       "abcdefgh" + std::string(8, ' '),
       16,
       false},
      {"overwrite over text", "abcdefghij", 5, false, {C(9)}, "abcde   ij", 8, false},
      {"overwrite running past end", "abcdefg", 5, false, {C(9)}, "abcde   ", 8, false},
      {"insert in text", "abcdefghij", 5, true, {C(9)}, "abcde   fghij", 8, true},
  });
}

// A refused key must change nothing, insert mode included, unlike Ctrl+J above, which ends it. The
// plain function keys in the last four rows change nothing either, but return kContinue. Key::None
// counts as refused, not ignored.
TEST(LineEditor, RefusedAndIgnoredKeys) {
  RunCases({
      {"Ctrl+C breaks", "ab", 1, true, {C(chars::kCtrlC)}, "ab", 1, true, EditOutcome::kBreak},
      {"Ctrl+T refused", "ab", 1, true, {C(chars::kCtrlT)}, "ab", 1, true, EditOutcome::kBell},
      {"Ctrl+G", "ab", 1, true, {C(chars::kCtrlG)}, "ab", 1, true, EditOutcome::kBell},
      {"Ctrl+L", "ab", 1, true, {C(chars::kCtrlL)}, "ab", 1, true, EditOutcome::kBell},
      {"Ctrl+^", "ab", 1, true, {C(chars::kCtrlCaret)}, "ab", 1, true, EditOutcome::kBell},
      {"Ctrl+_", "ab", 1, true, {C(chars::kCtrlUnderscore)}, "ab", 1, true, EditOutcome::kBell},
      {"Up", "ab", 1, true, {S(scan::kUp)}, "ab", 1, true, EditOutcome::kBell},
      {"Down", "ab", 1, false, {S(scan::kDown)}, "ab", 1, false, EditOutcome::kBell},
      {"PgUp", "ab", 1, false, {S(scan::kPgUp)}, "ab", 1, false, EditOutcome::kBell},
      {"PgDn", "ab", 1, false, {S(scan::kPgDn)}, "ab", 1, false, EditOutcome::kBell},
      {"Ctrl+Home", "ab", 1, false, {S(scan::kCtrlHome)}, "ab", 1, false, EditOutcome::kBell},
      {"Ctrl+PgDn", "ab", 1, false, {S(scan::kCtrlPgDn)}, "ab", 1, false, EditOutcome::kBell},
      {"Shift+Tab", "ab", 1, false, {S(scan::kShiftTab)}, "ab", 1, false, EditOutcome::kBell},
      {"Alt+Q", "ab", 1, false, {S(16)}, "ab", 1, false, EditOutcome::kBell},
      {"Shift+F1", "ab", 1, false, {S(84)}, "ab", 1, false, EditOutcome::kBell},
      {"Ctrl+F12", "ab", 1, false, {S(138)}, "ab", 1, false, EditOutcome::kBell},
      {"Ctrl+@", "ab", 1, false, {S(scan::kCtrlAt)}, "ab", 1, false, EditOutcome::kBell},
      {"unknown key", "ab", 1, true, {Key::None()}, "ab", 1, true, EditOutcome::kBell},
      {"F1 silent", "ab", 1, true, {S(scan::kF1)}, "ab", 1, true},
      {"F10 silent", "ab", 1, true, {S(scan::kF10)}, "ab", 1, true},
      {"F11 silent", "ab", 1, true, {S(scan::kF11)}, "ab", 1, true},
      {"F12 silent", "ab", 1, true, {S(scan::kF12)}, "ab", 1, true},
  });
}

// The limit binds the resulting length. Overwriting, a Tab at 250 would reach 256 and is refused,
// while one at 0 in a full line replaces eight characters and fits. Inserting, a Tab at 3 adds
// five blanks: 251 + 5 is one too many, 250 + 5 just fits.
TEST(LineEditor, LengthLimitOf255) {
  const std::string full(LineEditor::kMaxLength, 'a');
  const std::string almost = full.substr(1);
  // Dropping n characters from 255 leaves 255 - n, the number in each name.
  const std::string a250 = full.substr(5), a251 = full.substr(4), a247 = full.substr(8);
  const std::string tabbed_full = std::string(8, ' ') + full.substr(8);
  const EditOutcome bell = EditOutcome::kBell;
  RunCases({
      {"255th char accepted", almost, 254, false, Typed("b"), almost + "b", 255, false},
      {"256th char refused", full, 255, false, Typed("b"), full, 255, false, bell},
      {"insert into full line refused", full, 3, true, Typed("b"), full, 3, true, bell},
      {"overwrite in full line allowed", full, 3, false, Typed("bc"), "aaabc" + a250, 5, false},
      {"Right at end of full line refused",
       full,
       255,
       false,
       {S(scan::kRight)},
       full,
       255,
       false,
       bell},
      // A Tab that does not fit is refused whole, not cut short.
      {"Tab past limit refused", a250, 250, false, {C(9)}, a250, 250, false, bell},
      {"Tab in insert mode past limit", a251, 3, true, {C(9)}, a251, 3, true, bell},
      {"Tab in insert mode to the limit", a250, 3, true, {C(9)}, "aaa     " + a247, 8, true},
      {"Tab to 248 fits", a247, 247, false, {C(9)}, a247 + " ", 248, false},
      {"Tab overwriting inside full line", full, 0, false, {C(9)}, tabbed_full, 8, false},
  });
}

}  // namespace
}  // namespace velquora
