// The keyboard on the screen model, with scripted keys on a virtual clock.
#include "frontend/keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontend/console/console.h"
#include "frontend/console/program_exit.h"
#include "frontend/fakes.h"
#include "frontend/keyboard/key_source.h"

namespace velquora {
namespace {

using testing::FakeDisplay;
using testing::FakePrinter;
using testing::ScriptedInput;
using namespace std::chrono_literals;

constexpr const char* kLeft = "\x1b[D";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kIns = "\x1b[2~";

TEST(TakeInputItemTest, OneItemOrRefused) {
  struct Case {
    const char* line;
    std::optional<std::string> item;  // nullopt: "Redo from start"
  };
  const Case cases[] = {
      {"  y  ", "y"},
      {"", ""},
      {"   ", ""},
      {"\t\n y", "y"},
      {"9 / 15 / 43", "9 / 15 / 43"},
      {"\"Smith, John\"", "Smith, John"},
      {"  \"  padded  \"   ", "  padded  "},
      {"\"no closing quote, still", "no closing quote, still"},
      {"\"\"", ""},
      {"a\"b\"", "a\"b\""},
      {"y,n", std::nullopt},
      {",", std::nullopt},
      {"y ,", std::nullopt},
      {"\"a\"b", std::nullopt},
      {"\"a\",", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TakeInputItem(c.line), c.item);
  }
}

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() : keys_(input_), console_(display_, printer_, keys_), keyboard_(console_, keys_) {}

  // Runs `body`, which must end the program; its exit status.
  std::optional<int> RunToExit(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
    return std::nullopt;
  }

  std::string Row(int row) const { return console_.screen().RowText(velquora::Row{row}); }
  std::pair<int, int> Cursor() const {
    return {console_.screen().CursorRow().value(), console_.screen().CursorCol().value()};
  }

  FakeDisplay display_;
  FakePrinter printer_;
  ScriptedInput input_;
  KeySource keys_;
  Console console_;
  Keyboard keyboard_;
};

TEST_F(KeyboardTest, RefusedAnswerShowsRedoFromStartAndAsksAgain) {
  input_.Type("y,n\r");
  input_.Type("y\r");
  EXPECT_EQ(keyboard_.PromptedInput("Want more (y/n) "), "y");
  EXPECT_EQ(Row(1), "Want more (y/n) ? y,n");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "Redo from start");
  EXPECT_EQ(Row(4), "Want more (y/n) ? y");
  EXPECT_EQ(Cursor(), std::make_pair(5, 1));
}

TEST_F(KeyboardTest, PromptedInputTakesTheItem) {
  input_.Type(" \"Smith, J\" \r");
  EXPECT_EQ(keyboard_.PromptedInput("Date of birth, person number 1"), "Smith, J");
  EXPECT_EQ(Row(1), "Date of birth, person number 1?  \"Smith, J\"");
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(KeyboardTest, PromptedLineInputKeepsTheLineAsTyped) {
  input_.Type("  Ann, \"B\"  \r");
  EXPECT_EQ(keyboard_.PromptedLineInput("Name Number 1 "), "  Ann, \"B\"  ");
  EXPECT_EQ(Row(1), "Name Number 1   Ann, \"B\"");
  EXPECT_EQ(Cursor(), std::make_pair(2, 1));
}

TEST_F(KeyboardTest, TypeAheadAnswersSuccessivePrompts) {
  input_.Type("xAnn\rBob\r 9/15/43 \rY\r");
  EXPECT_EQ(keys_.PollKey(), "x");
  EXPECT_EQ(keyboard_.PromptedLineInput("Name 1 "), "Ann");
  EXPECT_EQ(keyboard_.PromptedLineInput("Name 2 "), "Bob");
  EXPECT_EQ(keyboard_.PromptedInput("Date"), "9/15/43");
  EXPECT_EQ(keyboard_.PromptedInput("Printer"), "Y");
  EXPECT_EQ(Row(1), "Name 1 Ann");
  EXPECT_EQ(Row(2), "Name 2 Bob");
  EXPECT_EQ(Row(3), "Date?  9/15/43");
  EXPECT_EQ(Row(4), "Printer? Y");
}

TEST_F(KeyboardTest, EchoRunsPastColumn80AndScrollsOnRow24) {
  console_.SetCursor(24, 1, 0);
  console_.WriteRaw(std::string(70, 'p'));
  // Home after the scroll must still find the start of the line on row 23.
  input_.Type(std::string("abcdefghijklmnopqrst") + kHome + "X\r");
  EXPECT_EQ(keyboard_.ReadLine(), "Xbcdefghijklmnopqrst");
  EXPECT_EQ(console_.screen().ScrollCount(), 1u);
  EXPECT_EQ(Row(23), std::string(70, 'p') + "Xbcdefghij");
  EXPECT_EQ(Row(24), "klmnopqrst");
  EXPECT_EQ(Cursor(), std::make_pair(23, 72));  // stays at the edit position
}

TEST_F(KeyboardTest, EditsRedrawTheRestOfTheLine) {
  console_.WriteRaw("> ");
  input_.Type(std::string("abcdef") + kLeft + kLeft + kLeft + kIns + "XY");
  input_.Type(std::string(kHome) + "\x1b[3~\x1b[3~\x1b[3~\r");
  EXPECT_EQ(keyboard_.ReadLine(), "XYdef");
  EXPECT_EQ(Row(1), "> XYdef");  // the three leftover cells are blank again
  EXPECT_EQ(Cursor(), std::make_pair(1, 3));
}

TEST_F(KeyboardTest, CursorAfterAFullRow) {
  struct Case {
    const char* name;
    std::string keys;
    std::pair<int, int> cursor;
  };
  const std::string full_row(80, 'a');
  const Case cases[] = {
      {"past the end of the full row", full_row + "\r", {1, 81}},
      {"the same after a character beyond was deleted", full_row + "b\b\r", {1, 81}},
      {"Left back into the row", full_row + kLeft + "\r", {1, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_.ClearScreen();
    input_.Type(c.keys);
    EXPECT_EQ(keyboard_.ReadLine(), full_row);
    EXPECT_EQ(Row(1), full_row);
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

TEST_F(KeyboardTest, ReadFromPastTheEndStartsOnTheNextRow) {
  console_.WriteRaw(std::string(80, 'p'));
  input_.Type("ab\r");
  EXPECT_EQ(keyboard_.ReadLine(), "ab");
  EXPECT_EQ(Row(1), std::string(80, 'p'));
  EXPECT_EQ(Row(2), "ab");
}

TEST_F(KeyboardTest, EditCursorShapeFollowsInsertMode) {
  input_.Type("a");
  input_.Type(kIns);
  input_.Type("b");
  input_.Type("\r");
  EXPECT_EQ(keyboard_.ReadLine(), "ab");
  const std::vector<CursorStyle> want = {CursorStyle::kUnderline, CursorStyle::kUnderline,
                                         CursorStyle::kBlock, CursorStyle::kBlock};
  EXPECT_EQ(display_.cursor_history, want);
  console_.Flush();
  EXPECT_EQ(display_.shown_cursor, CursorStyle::kHidden);  // back to the visibility flag
}

TEST_F(KeyboardTest, RefusedKeysRingTheBell) {
  // Up and Ctrl+T ring; F1 is ignored silently; the 256th character rings.
  input_.Type(std::string("a\x1b[A\x14\x1bOP") + std::string(255, 'b') + "\r");
  EXPECT_EQ(keyboard_.ReadLine(), "a" + std::string(254, 'b'));
  EXPECT_EQ(display_.bells, 3);
}

TEST_F(KeyboardTest, CtrlCBreaksAtTheEndOfTheTypedText) {
  console_.WriteRaw("Name ");
  input_.Type(std::string("abc") + kLeft + kLeft + "\x03more\r");
  input_.Type("k", Millis{500});
  EXPECT_EQ(RunToExit([&] { keyboard_.ReadLine(); }), 0);
  EXPECT_EQ(Row(1), "Name abc*Break*");
  EXPECT_EQ(Row(2), "Hit any key to return to system");
  EXPECT_TRUE(input_.script.empty());
  EXPECT_FALSE(input_.break_flag);
}

TEST_F(KeyboardTest, BreakKeyWhileReadLineWaits) {
  console_.WriteRaw("Name ");
  input_.Type(std::string("ab") + kLeft);
  input_.Break(Millis{10});
  input_.Type("k", Millis{500});
  EXPECT_EQ(RunToExit([&] { keyboard_.ReadLine(); }), 0);
  // Written at the cursor, which stays at the edit position.
  EXPECT_EQ(Row(1), "Name a*Break*");
  EXPECT_EQ(Row(2), "Hit any key to return to system");
}

TEST_F(KeyboardTest, BreakKeyWhileTheKeyPollLoopWaits) {
  input_.Break(Millis{1000});
  input_.Type("k", Millis{500});
  std::optional<int> status = RunToExit([&] { keyboard_.AwaitAnyKey(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Row(1), "*Break*");
  EXPECT_EQ(Row(2), "Hit any key to return to system");
  EXPECT_LT(input_.waits, 10);  // blocked in Wait, no busy polling
}

// The wait for any key shows the screen once before each block, and only
// the key that PollKey returns ends it.
TEST_F(KeyboardTest, AnyKeyWaitShowsTheScreenOncePerWait) {
  input_.Type("\x1b[I", Millis{300});  // a focus report: no key
  input_.Type("k", Millis{300});
  input_.Type("after", Millis{0});
  const int presents = display_.presents;
  keyboard_.AwaitAnyKey();
  EXPECT_EQ(display_.presents - presents, 2);  // one per block: before 300 ms, before 600 ms
  EXPECT_GE(input_.now, Millis{600});
  EXPECT_EQ(keys_.PollKey(), "a");
}

TEST_F(KeyboardTest, PollKeyNeverWaits) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> polls;
  };
  const Case cases[] = {
      {"nothing waiting", "", {""}},
      {"a letter", "a", {"a", ""}},
      {"Right arrow", "\x1b[C", {std::string("\0\x4d", 2), ""}},
      {"Ctrl+C is an ordinary key", "\x03", {"\x03"}},
      {"one key per poll", "ab", {"a", "b", ""}},
      {"unknown sequence is taken whole", "\x1b[200~z", {"", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    input_.Type(c.bytes);
    const Millis start = input_.now;
    for (const std::string& want : c.polls)
      EXPECT_EQ(keys_.PollKey(), want);
    EXPECT_EQ(input_.now, start);
  }
}

TEST_F(KeyboardTest, LoneEscIsDecidedByTime) {
  input_.Type("\x1b");
  EXPECT_EQ(keys_.PollKey(), "");
  keys_.AwaitKey();
  EXPECT_GE(input_.now, KeyDecoder::kQuietTime);
  EXPECT_LT(input_.waits, 5);  // one wait up to the quiet time's end decides it
  EXPECT_EQ(keys_.PollKey(), "\x1b");
}

// A deadline that never comes due (one already past, handed back again and
// again) would make the program spin; the scripted clock fails the test.
TEST_F(KeyboardTest, WaitingAgainAndAgainAtOneMomentFails) {
  input_.now = 100ms;
  std::string bytes;
  EXPECT_THROW(for (;;) input_.Wait(50ms, bytes), testing::ClockStuck);
}

TEST_F(KeyboardTest, ClosingKeyWaitDiscardsEarlyKeysAndHidesTheKey) {
  input_.Type("x");                 // typed ahead
  input_.Type("y", Millis{100});    // during the pause
  input_.Type("z", Millis{400});    // the key that ends the wait
  input_.Type("after", Millis{0});  // type-ahead after it stays queued
  const std::string before = console_.screen().ToText();
  keys_.PauseDiscardAndWaitKey();
  EXPECT_GE(input_.now, KeySource::kClosePause);
  EXPECT_EQ(input_.script.size(), 1u);
  EXPECT_EQ(console_.screen().ToText(), before);

  input_.Break(Millis{400});  // a break ends the wait as well
  keys_.PauseDiscardAndWaitKey();
  EXPECT_TRUE(input_.script.empty());
  EXPECT_FALSE(input_.break_flag);
}

// The closing wait ends on what PollKey returns as a key, as the title's
// does: not on a character code page 437 lacks, nor on an unknown sequence.
TEST_F(KeyboardTest, ClosingKeyWaitEndsOnlyOnAKeyPollKeyReturns) {
  input_.Type("\xe2\x82\xac", Millis{400});  // the euro sign
  input_.Type("\x1b[I", Millis{10});         // a focus report
  input_.Type("\x1b]", Millis{10});          // Alt+], refused once quiet
  input_.Type("\xc2\xa7", Millis{100});      // the section sign: a key
  input_.Type("z", Millis{10});
  keys_.PauseDiscardAndWaitKey();
  ASSERT_EQ(input_.script.size(), 1u);
  EXPECT_EQ(input_.script.front().bytes, "z");
}

// A glyph whose code is a control code is a typed character: the section
// sign is not Ctrl+U, the heart not a break, the note not Enter.
TEST_F(KeyboardTest, GlyphsWithControlCodesAreTypedAndPolledAsTheirCodes) {
  console_.WriteRaw("Name ");
  input_.Type("A\u00a7B\u2665C\u266a\r");
  EXPECT_EQ(keyboard_.ReadLine(),
            "A\x15"
            "B\x03"
            "C\x0d");
  EXPECT_EQ(Row(1), "Name A\u00a7B\u2665C\u266a");
  EXPECT_EQ(display_.bells, 0);
  input_.Type("\u2665\x03");
  EXPECT_EQ(keys_.PollKey(), "\x03");
  EXPECT_EQ(keys_.PollKey(), "\x03");
}

}  // namespace
}  // namespace velquora
