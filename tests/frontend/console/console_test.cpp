/*
 * Drives a Console against a fake display, a fake printer and a recording key wait, and checks
 * where text lands, which bytes reach the printer and how the program ends. Text goes first to the
 * console's own 25 by 80 screen, which tests read through screen(); what the fakes hold shows what
 * was passed on and in what order. Operations that end the program do so by throwing ProgramExit,
 * which ExpectExit catches so that the screen can still be examined. Table tests build a fresh
 * Console for each case but share the fixture's display.
 */
#include "frontend/console/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/console/program_exit.h"
#include "frontend/fakes.h"

namespace velquora {
namespace {

using testing::FakeDisplay;
using testing::FakePrinter;
using ::testing::MatchesRegex;

// The closing key wait; remembers what the display showed while it waited.
class RecordingCloseWait : public CloseWait {
 public:
  explicit RecordingCloseWait(const FakeDisplay& display) : display_(display) {}
  void PauseDiscardAndWaitKey() override {
    ++calls;
    // Copied rather than read later, because the display may be shown again after the wait; the
    // copy is what the user saw when asked for a key.
    shown_while_waiting = display_.shown_text;
  }
  int calls = 0;
  std::string shown_while_waiting;

 private:
  const FakeDisplay& display_;
};

// The fixture's console starts with an empty screen and the cursor at row 1, column 1, which the
// expected row numbers in the tests build on.
class ConsoleTest : public ::testing::Test {
 protected:
  // Runs an operation that must end the program and returns how it ended.
  ProgramExit ExpectExit(const std::function<void()>& operation) {
    // Catching by const reference and returning a copy lets the test look at the exit after the
    // stack has unwound.
    try {
      operation();
    } catch (const ProgramExit& exit) {
      return exit;
    }
    ADD_FAILURE() << "the program did not end";
    // Status -1 differs from the 0 that the tests expect, so a caller that checks the status fails
    // as well.
    return {-1, -1, ""};
  }

  void ExpectCursor(int row, int col) {
    EXPECT_EQ(console_.screen().CursorRow(), velquora::Row{row});
    EXPECT_EQ(console_.screen().CursorCol(), velquora::Col{col});
  }

  // Inside the fixture and its tests this method hides the type of the same name, which is why the
  // type is written velquora::Row throughout.
  std::string Row(int row) { return console_.screen().RowText(velquora::Row{row}); }

  // The order of these members matters: close_wait_ is built with a reference to display_, and
  // console_ with all three, so each must be declared after what it uses. Destruction runs the
  // other way round.
  FakeDisplay display_;
  FakePrinter printer_;
  RecordingCloseWait close_wait_{display_};
  Console console_{display_, printer_, close_wait_};
};

// Each case writes `first` from the given cursor, then a second item (or a
// line end alone), and checks where the cursor ends up.
TEST_F(ConsoleTest, ItemPlacementOnTheScreen) {
  struct Case {
    const char* name;
    int row, col;
    std::string first;
    bool first_ends_line;
    std::string second;
    int end_row, end_col;
  };
  const std::string x80(80, 'x');
  // Column 81 means the cursor is past the end of a full row with no move made yet. An item that
  // does not fit in the room left starts on the next row: 11 characters and then 75 make 86, so
  // the 75 go to row 2 and end at column 76. An item of 100 can fit on no row: from column 1 it
  // fills row 1 and leaves 20 on row 2, but from column 5 it first moves to row 2 and ends on row
  // 3.
  const Case cases[] = {
      {"ends in column 80, then a line end", 1, 1, x80, true, "", 2, 1},
      {"ends in column 80, then an item", 1, 1, x80, false, "ab", 2, 3},
      {"80 blanks from row 23 do not move on", 23, 1, std::string(80, ' '), false, "", 23, 81},
      {"too long for the room left", 1, 1, " . . . for ", false, std::string(75, 'n'), 2, 76},
      {"exactly the room left", 1, 1, std::string(70, 'a'), false, std::string(10, 'b'), 1, 81},
      {"longer than 80 from column 1 runs on", 1, 1, std::string(100, 'a'), false, "", 2, 21},
      {"longer than 80 elsewhere starts a row first", 1, 5, std::string(100, 'a'), false, "", 3,
       21},
      {"empty item past the end", 1, 1, x80, false, "", 1, 81},
      {"empty item in column 1", 5, 1, "", false, "", 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Console console(display_, printer_, close_wait_);
    console.SetCursor(c.row, c.col, std::nullopt);
    console.WriteText(Target::kScreen, c.first, c.first_ends_line);
    // Where `second` is empty this is still a write, so those cases also show that an empty item
    // leaves the cursor alone, even at column 81.
    console.WriteText(Target::kScreen, c.second, false);
    EXPECT_EQ(console.screen().CursorRow(), velquora::Row{c.end_row});
    EXPECT_EQ(console.screen().CursorCol(), velquora::Col{c.end_col});
    // Row 23 is the lowest row a case starts from, and filling it must not scroll by itself.
    EXPECT_EQ(console.screen().ScrollCount(), 0u);
  }
}

TEST_F(ConsoleTest, ItemThatDoesNotFitStartsWholeOnTheNextRow) {
  console_.WriteText(Target::kScreen, " . . . for ", false);
  console_.WriteText(Target::kScreen, std::string(75, 'n'), true);
  // RowText leaves out trailing blanks, so the item's last blank is missing here although it was
  // written.
  EXPECT_EQ(Row(1), " . . . for");
  EXPECT_EQ(Row(2), std::string(75, 'n'));
  ExpectCursor(3, 1);
}

TEST_F(ConsoleTest, RawTextHasNoPlacementTest) {
  // Columns 75 to 80 hold six characters, so the text splits after "5"; WriteText would have moved
  // all ten to row 2.
  console_.SetCursor(1, 75, std::nullopt);
  console_.WriteRaw("0123456789");
  EXPECT_EQ(Row(1), std::string(74, ' ') + "012345");
  EXPECT_EQ(Row(2), "6789");
}

TEST_F(ConsoleTest, NumberItemCountsItsTrailingBlank) {
  console_.SetCursor(1, 76, std::nullopt);
  console_.WriteNumber(Target::kScreen, 100);  // " 100 ": 5 characters, 5 left
  ExpectCursor(1, 81);
  console_.SetCursor(2, 76, std::nullopt);
  console_.WriteNumber(Target::kScreen, 1000);  // " 1000 " does not fit
  EXPECT_EQ(Row(3), " 1000");
  // The number takes six columns with its trailing blank, so the cursor stands at 7 although the
  // row's text shows five characters.
  ExpectCursor(3, 7);
}

TEST_F(ConsoleTest, LabelNumberAndPercentFormOneLine) {
  console_.WriteText(Target::kScreen, "Biorhythm indicated physical compatibility is . . . ",
                     false);
  console_.WriteNumber(Target::kScreen, 56.66f);
  console_.WriteText(Target::kScreen, "%", true);
  // Two blanks stand before 56.66: one ends the label, the other is the number's own leading
  // blank. The blank before the percent sign is the number's trailing one.
  EXPECT_EQ(Row(1), "Biorhythm indicated physical compatibility is . . .  56.66 %");
  ExpectCursor(2, 1);
}

TEST_F(ConsoleTest, LineEndsAtTheBottomScrollTheWindowOnly) {
  for (int row = 1; row <= 25; ++row) {
    console_.SetCursor(row, 1, std::nullopt);
    console_.WriteRaw("row " + std::to_string(row));
  }
  // Row 25 stays outside the scrolling window. The line end on row 24 moves rows 2 to 24 up by
  // one, and the one given on row 25 does the same and puts the cursor on row 24. After both, "row
  // 3" is at the top, "row 24" is on row 22, and rows 23 and 24 are blank.
  console_.SetCursor(24, 1, std::nullopt);
  console_.EndLine();
  console_.SetCursor(25, 1, std::nullopt);
  console_.EndLine();
  EXPECT_EQ(console_.screen().ScrollCount(), 2u);
  EXPECT_EQ(Row(1), "row 3");
  EXPECT_EQ(Row(22), "row 24");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(25), "row 25");
  ExpectCursor(24, 1);
}

TEST_F(ConsoleTest, ControlCodesAreDrawnAsTheirSymbols) {
  // Six characters, one column each, bring the cursor to column 7. The carriage return and line
  // feed move nothing, and code 7 must not ring the bell. A hex escape runs on through any hex
  // digit, so a letter from a to f cannot directly follow one in this literal.
  console_.WriteText(Target::kScreen, "a\x07z\x0D\x0A.", false);
  EXPECT_EQ(Row(1), "a\u2022z\u266A\u25D9.");
  ExpectCursor(1, 7);
  EXPECT_EQ(display_.bells, 0);
}

TEST_F(ConsoleTest, ClearScreenKeepsRow25AndTheFlag) {
  console_.SetCursor(25, 1, 1);
  console_.WriteRaw("bottom");
  console_.SetCursor(10, 10, std::nullopt);
  console_.WriteRaw("middle");
  console_.ClearScreen();
  // ToText ends each of the 25 rows with a newline, so 24 bare newlines stand for the cleared
  // rows.
  EXPECT_EQ(console_.screen().ToText(), std::string(24, '\n') + "bottom\n");
  ExpectCursor(1, 1);
  EXPECT_TRUE(console_.screen().CursorVisible());
}

TEST_F(ConsoleTest, SetCursorKeepsOmittedValues) {
  console_.SetCursor(23, 7, 1);
  // An omitted argument keeps its value: the column stays 7 and the cursor stays visible.
  console_.SetCursor(3, std::nullopt, std::nullopt);
  ExpectCursor(3, 7);
  EXPECT_TRUE(console_.screen().CursorVisible());
  console_.SetCursor(std::nullopt, std::nullopt, 0);
  ExpectCursor(3, 7);
  EXPECT_FALSE(console_.screen().CursorVisible());
  console_.SetCursor(25, 80, std::nullopt);
  ExpectCursor(25, 80);
}

TEST_F(ConsoleTest, SetCursorOutOfRangeIsAFatalErrorBeforeAnythingMoves) {
  struct Case {
    std::optional<int> row, col, visible;
  };
  // Each case has one value just outside its range: rows run from 1 to 25, columns from 1 to 80,
  // and the flag is 0 or 1. The last one shows that a column is checked even when the row is
  // omitted.
  const Case cases[] = {
      {0, 1, 0}, {26, 1, 0}, {1, 0, 0}, {1, 81, 0}, {1, 1, 2}, {1, 1, -1}, {std::nullopt, 81, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.row.value_or(-99) << "," << c.col.value_or(-99) << ","
                                      << c.visible.value_or(-99));
    Console console(display_, printer_, close_wait_);
    // A start away from the corner makes a partial move visible: had {1, 81, 0} set its row before
    // the column was refused, the report would be on row 2 instead of 6.
    console.SetCursor(5, 10, 1);
    ProgramExit exit = ExpectExit([&] { console.SetCursor(c.row, c.col, c.visible); });
    EXPECT_EQ(exit.status, 0);
    // The report starts one row below where the cursor stood.
    EXPECT_THAT(console.screen().RowText(velquora::Row{6}),
                ::testing::StartsWith("Illegal function call in line"));
    // Several cases ask for flag 0 along with a bad row or column; the flag set before must
    // survive.
    EXPECT_TRUE(console.screen().CursorVisible());
  }
}

TEST_F(ConsoleTest, Blanks) {
  EXPECT_EQ(console_.Blanks(0), "");
  EXPECT_EQ(console_.Blanks(80), std::string(80, ' '));
  // A negative count ends the program with the same message as a bad cursor position. The cursor
  // was on row 1, so the report is on row 2.
  ProgramExit exit = ExpectExit([&] { console_.Blanks(-1); });
  EXPECT_EQ(exit.status, 0);
  EXPECT_THAT(Row(2), ::testing::StartsWith("Illegal function call in line"));
}

TEST_F(ConsoleTest, FatalReportRowsKeyWaitAndExit) {
  console_.WriteText(Target::kScreen, "before", false);
  // The report names the line of the call, so the FatalError call must stay directly below this
  // line.
  const int line = __LINE__ + 1;
  ProgramExit exit = ExpectExit([&] { console_.FatalError("Device timeout"); });
  EXPECT_EQ(exit.status, 0);
  EXPECT_EQ(exit.signal, 0);
  EXPECT_EQ(exit.note, "");
  EXPECT_EQ(Row(1), "before");
  EXPECT_THAT(Row(2), MatchesRegex("Device timeout in line " + std::to_string(line) +
                                   " of module CONSOLE_TEST at address [0-9A-F]{4}:[0-9A-F]{4}"));
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(Row(4), "Hit any key to return to system");
  ExpectCursor(5, 1);
  // The report was on the display while the key was awaited.
  EXPECT_EQ(close_wait_.calls, 1);
  EXPECT_THAT(close_wait_.shown_while_waiting,
              ::testing::HasSubstr("\n\nHit any key to return to system\n"));
  // After the exit the display holds the final screen, so nothing written by the closing steps is
  // left unshown.
  EXPECT_EQ(display_.shown_text, console_.screen().ToText());
  EXPECT_EQ(printer_.closes, 0);  // never opened
}

TEST_F(ConsoleTest, FatalReportFromColumnOneStillStartsANewRow) {
  // The line end leaves the cursor at row 2, column 1. The report still begins with a line end of
  // its own, so row 2 stays blank and the report is on row 3.
  console_.WriteText(Target::kScreen, "line", true);
  ExpectExit([&] { console_.FatalError("Out of paper"); });
  EXPECT_EQ(Row(2), "");
  EXPECT_THAT(Row(3), ::testing::StartsWith("Out of paper in line"));
  EXPECT_EQ(Row(5), "Hit any key to return to system");
}

TEST_F(ConsoleTest, ClosingStepsOnTheBottomRowScroll) {
  console_.SetCursor(24, 1, std::nullopt);
  console_.WriteRaw("*Break*");
  // Two line ends on row 24 scroll twice: the first lifts "*Break*" to row 23, the second lifts it
  // to 22 and the key prompt to 23. Unlike a fatal report, no blank row comes between.
  ExpectExit([&] { console_.ClosingSteps(); });
  EXPECT_EQ(Row(22), "*Break*");
  EXPECT_EQ(Row(23), "Hit any key to return to system");
  ExpectCursor(24, 1);
}

TEST(ErrorLocation, NamesTheLineAndModuleTheSameWayEachTime) {
  auto here = std::source_location::current();
  std::string location = ErrorLocation(here);
  EXPECT_THAT(location, MatchesRegex(" in line " + std::to_string(here.line()) +
                                     " of module CONSOLE_TEST at address [0-9A-F]{4}:[0-9A-F]{4}"));
  EXPECT_EQ(ErrorLocation(here), location);
  // This call stands on another line than `here`, so at least the line number in the text must
  // differ.
  EXPECT_NE(ErrorLocation(std::source_location::current()), location);
}

TEST_F(ConsoleTest, EndProgramWritesNothingAndClosesAnOpenPrinter) {
  console_.WriteText(Target::kScreen, "report", true);
  std::string before = console_.screen().ToText();
  ProgramExit quiet = ExpectExit([&] { console_.EndProgram(); });
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(printer_.closes, 0);
  EXPECT_EQ(console_.screen().ToText(), before);
  // Ending the program shows the screen without a Flush from the test, and without waiting for a
  // key.
  EXPECT_EQ(display_.shown_text, before);
  EXPECT_EQ(close_wait_.calls, 0);

  // The screen is shown before the printer is closed, whatever closing costs.
  Console printing(display_, printer_, close_wait_);
  printer_.display = &display_;
  // Writing to the printer is what opens it; the first console never did, so its end closed
  // nothing.
  printing.WriteText(Target::kPrinter, "x", true);
  printing.WriteText(Target::kScreen, "printed", true);
  ProgramExit printed = ExpectExit([&] { printing.EndProgram(); });
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printer_.closes, 1);
  EXPECT_EQ(printer_.shown_at_close, printing.screen().ToText());
}

TEST_F(ConsoleTest, PrinterLines) {
  struct Case {
    const char* name;
    std::vector<std::string> items;  // the last one ends the line
    std::string bytes;
  };
  const std::string x79(79, 'x');
  // Reaching 80 characters sends a line end at once, and the caller's own line end then adds a
  // second, so a full line is followed by an empty one. With 81, the break falls after the 80th
  // and "z" goes on the next line. Codes such as 1 and 2 are sent but not counted: 82 bytes here
  // make 80 characters. An item that would pass 80, as 70 and then 20, is moved whole to the next
  // line.
  const Case cases[] = {
      {"79 characters", {x79}, x79 + "\r\n"},
      {"80 characters", {x79 + "y"}, x79 + "y\r\n\r\n"},
      {"81 characters", {x79 + "yz"}, x79 + "y\r\nz\r\n"},
      {"control codes take no room", {"\x01" + x79 + "\x02y"}, "\x01" + x79 + "\x02y\r\n\r\n"},
      {"empty line", {""}, "\r\n"},
      {"item that does not fit",
       {std::string(70, 'a'), std::string(20, 'b')},
       std::string(70, 'a') + "\r\n" + std::string(20, 'b') + "\r\n"},
      {"items filling 80 exactly",
       {std::string(70, 'a'), std::string(10, 'b')},
       std::string(70, 'a') + std::string(10, 'b') + "\r\n\r\n"},
      {"empty items send nothing", {"", "ab", "", ""}, "ab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrinter printer;
    Console console(display_, printer, close_wait_);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      console.WriteText(Target::kPrinter, c.items[i], i + 1 == c.items.size());
    }
    EXPECT_EQ(printer.bytes_sent, c.bytes);
    // Printer output must leave the screen untouched: 25 empty rows.
    EXPECT_EQ(console.screen().ToText(), std::string(25, '\n'));
  }
}

TEST_F(ConsoleTest, PrinterLineStartsAfreshAfterTheLineEnd) {
  console_.WriteText(Target::kPrinter, std::string(50, 'a'), true);
  // If the count of 50 carried over from the first line, this item would reach 100 and be sent
  // after an extra line end.
  console_.WriteText(Target::kPrinter, std::string(50, 'b'), true);
  EXPECT_EQ(printer_.bytes_sent, std::string(50, 'a') + "\r\n" + std::string(50, 'b') + "\r\n");
}

TEST_F(ConsoleTest, NumberOnThePrinterAndEachItemSentAtOnce) {
  console_.WriteText(Target::kPrinter, "Average is . . . ", false);
  // The line is still open here, so an item is sent without waiting for the line end.
  EXPECT_EQ(printer_.bytes_sent, "Average is . . . ");
  console_.WriteNumber(Target::kPrinter, 91);
  EXPECT_EQ(printer_.bytes_sent, "Average is . . .  91 ");
  console_.WriteText(Target::kPrinter, "%", true);
  EXPECT_EQ(printer_.bytes_sent, "Average is . . .  91 %\r\n");
  EXPECT_EQ(printer_.closes, 0);
}

TEST_F(ConsoleTest, PrinterFailureMidLineIsReportedAndThePrinterClosedOnce) {
  struct Case {
    PrinterStatus status;
    const char* message;
  };
  const Case cases[] = {
      {PrinterStatus::kUnavailable, "Device unavailable"},
      {PrinterStatus::kTimeout, "Device timeout"},
      {PrinterStatus::kOutOfPaper, "Out of paper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakePrinter printer;
    // The printer takes 25 bytes and then fails: the 20 of the first item pass, and "bcdef" of the
    // second, so the failure falls in the middle of an item.
    printer.fail_after = 25;
    printer.failure = c.status;
    printer.display = &display_;
    Console console(display_, printer, close_wait_);
    console.WriteText(Target::kPrinter, std::string(20, 'a'), false);
    // This leaves the cursor at row 2, column 1, which is why row 2 stays blank, the report is on
    // row 3 and the key prompt on row 5.
    console.WriteText(Target::kScreen, "on screen", true);
    // As in the fatal report test, the failing call must stay on the next line, since the report
    // has to name the line that called WriteText.
    const int line = __LINE__ + 1;
    ProgramExit exit = ExpectExit([&] { console.WriteText(Target::kPrinter, "bcdefghij", true); });
    EXPECT_EQ(printer.bytes_sent, std::string(20, 'a') + "bcdef");
    EXPECT_EQ(printer.closes, 1);
    // The report was on the terminal before the printer was closed.
    EXPECT_THAT(printer.shown_at_close, ::testing::HasSubstr(std::string(c.message) + " in line"));
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.note, "");
    EXPECT_EQ(console.screen().RowText(velquora::Row{1}), "on screen");
    EXPECT_EQ(console.screen().RowText(velquora::Row{2}), "");
    EXPECT_THAT(console.screen().RowText(velquora::Row{3}),
                ::testing::StartsWith(std::string(c.message) + " in line " + std::to_string(line) +
                                      " of module CONSOLE_TEST"));
    EXPECT_EQ(console.screen().RowText(velquora::Row{5}), "Hit any key to return to system");
  }
}

TEST_F(ConsoleTest, FlushShowsTheCursorByFlagOrByTheEditor) {
  console_.Flush();
  EXPECT_EQ(display_.shown_cursor, CursorStyle::kHidden);
  console_.SetCursor(std::nullopt, std::nullopt, 1);
  console_.Flush();
  EXPECT_EQ(display_.shown_cursor, CursorStyle::kShown);
  // With the flag off, the block cursor shown next can come from the editor's setting alone.
  console_.SetCursor(std::nullopt, std::nullopt, 0);
  console_.SetEditCursor(CursorStyle::kBlock);
  console_.Flush();
  EXPECT_EQ(display_.shown_cursor, CursorStyle::kBlock);
  // Clearing the editor's style hands the choice back to the flag, which is still 0, so the cursor
  // is hidden again.
  console_.SetEditCursor(std::nullopt);
  console_.Flush();
  EXPECT_EQ(display_.shown_cursor, CursorStyle::kHidden);
  // One for each of the four Flush calls: setting the cursor or its style does not present
  // anything by itself.
  EXPECT_EQ(display_.presents, 4);
  console_.Bell();
  EXPECT_EQ(display_.bells, 1);
}

}  // namespace
}  // namespace velquora
