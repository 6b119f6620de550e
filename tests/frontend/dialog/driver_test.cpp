// The driver on the screen model, with scripted keys and a recorded printer.
#include "frontend/dialog/driver.h"

#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "frontend/console/console.h"
#include "frontend/console/program_exit.h"
#include "frontend/fakes.h"
#include "frontend/keyboard/key_source.h"
#include "frontend/keyboard/keyboard.h"
#include "worked_example.h"

namespace velquora {
namespace {

using testing::FakeDisplay;
using testing::FakePrinter;
using testing::ScriptedInput;

TEST(CenterLineTest, BlanksAreOneColumnShortOfCentring) {
  struct Case {
    std::size_t length;
    std::size_t blanks;
  };
  const Case cases[] = {{0, 39}, {1, 38}, {8, 35}, {31, 23}, {75, 1},
                        {76, 1}, {77, 0}, {78, 0}, {80, 0},  {200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string line(c.length, 'x');
    EXPECT_EQ(CenterLine(line), std::string(c.blanks, ' ') + line);
  }
}

// The driver with the console and keyboard it drives and the fakes behind
// them, wired as the program wires the real ones.
struct DriverRig {
  DriverRig() : keys(input), console(display, printer, keys), keyboard(console, keys) {}

  // Passes the title with a key, types `answers` and runs the program on
  // them; its exit status.
  int RunAnswering(const std::string& answers) {
    input.Type("x");
    input.Type(answers);
    return Run();
  }

  // Runs the program until it ends; its exit status.
  int Run() {
    try {
      Driver(state, console, keyboard).Run();
    } catch (const ProgramExit& exit) {
      return exit.status;
    }
  }

  FakeDisplay display;
  FakePrinter printer;
  ScriptedInput input;
  KeySource keys;
  Console console;
  Keyboard keyboard;
  DriverState state;
};

TEST(DriverTest, PassWithThePrinterOnSendsTheWholeReport) {
  DriverRig rig;
  EXPECT_EQ(rig.RunAnswering("Ann\rBob\r 9 / 15 / 43\r12-31-1999\rY\r\r"
                             "n\r"),
            0);
  EXPECT_EQ(rig.state.BirthDate1, "9/15/43");
  EXPECT_EQ(rig.state.DayCount1, 69763);
  EXPECT_EQ(rig.state.DayCount2, 90324);
  EXPECT_EQ(rig.state.PrinterChoice, "y");
  EXPECT_EQ(rig.printer.bytes_sent, PrintedReport("Ann", "Bob", "12-31-1999"));
  EXPECT_EQ(rig.printer.closes, 1);
  EXPECT_EQ(rig.console.screen().RowText(Row{13}), " * * * Average Compatibility is * * * 71 %");
}

// The printer's bytes of a pass, written out here as the printer must get
// them: the heading wrapped after its 80th character (an item that does
// not fit the line's rest starts a new one), the codes of a name as they
// are (é is code 130, Ctrl+A is 1 and takes no column), and the figures of
// 9/15/43 and 2/29/2000, 20621 days apart: remainders 13, 13 and 29, so
// 13 %, 7 % and 75 % by the cycles' tables, 31.66 % on average.
TEST(DriverPrinterLines, AreTheWorkedBytesOfThePass) {
  const std::string dates_and_figures =
      "Dates of birth are 9/15/43 and 2-29-2000.\r\n"
      "\r\n"
      "Physical:      13 %\r\n"
      "Emotional:     7 %\r\n"
      "Intellectual:  75 %\r\n"
      "\r\n"
      "    Average:   31.66 %\r\n"
      "\r\n\r\n\r\n\r\n";
  struct Case {
    std::string typed_names;  // name 1, Enter, name 2, Enter
    std::string heading;
  };
  const Case cases[] = {
      {"Ann\rBob\r", "Velquora of Ann and Bob:\r\n"},
      {std::string(75, 'N') + "\rBob\r",
       "Velquora of \r\n" + std::string(75, 'N') + " and \r\nBob:\r\n"},
      // " and " is one longer than the 4 columns left.
      {std::string(64, 'x') + "\rBob\r",
       "Velquora of " + std::string(64, 'x') + "\r\n and Bob:\r\n"},
      {"\rJos\xc3\xa9 \x01\r", "Velquora of  and Jos\x82 \x01:\r\n"},
      {std::string(62, 'x') + "\rY\r", "Velquora of " + std::string(62, 'x') + " and Y\r\n:\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed_names);
    DriverRig rig;
    rig.RunAnswering(c.typed_names + "9/15/43\r2 - 29 - 2000\ry\r\rn\r");
    EXPECT_EQ(rig.printer.bytes_sent, c.heading + dates_and_figures);
  }
}

TEST(DriverTest, ConfirmationNoAsksEverythingAgain) {
  DriverRig rig;
  EXPECT_EQ(rig.RunAnswering("A\rB\r1/1/1753\r1/1/1753\rn\rN\r"
                             "C\rD\r1/1/1753\r1/2/1753\rn\ry\r"
                             "q\r"),
            0);
  EXPECT_EQ(rig.state.PersonName1, "C");
  EXPECT_EQ(rig.state.AveragePercent, 92.0f);
  EXPECT_EQ(rig.printer.bytes_sent, "");
  EXPECT_EQ(rig.console.screen().RowText(Row{3}), " . . . for C and D. . .");
}

// A printer failure's report names the report line that failed: each
// failing line gives its own line number, none the helpers' own.
TEST(DriverTest, PrinterFailureNamesTheFailingReportLine) {
  const std::string heading = "Velquora of Ann and Bob:\r\n";
  const std::string dates = "Dates of birth are 9/15/43 and 12-31-1999.\r\n";
  const std::size_t fail_after[] = {
      0,                                           // the heading
      heading.size(),                              // the dates line
      heading.size() + dates.size(),               // the empty line before the figures
      heading.size() + dates.size() + 2,           // "Physical:"
      heading.size() + dates.size() + 2 + 21 + 21  // "Intellectual:"
  };
  std::set<int> lines;
  for (const std::size_t after : fail_after) {
    SCOPED_TRACE(after);
    DriverRig rig;
    rig.printer.fail_after = after;
    rig.input.Type("x");
    rig.input.Type("Ann\rBob\r9/15/43\r12-31-1999\ry\ry\r");
    rig.input.Type("k", Millis{500});
    EXPECT_EQ(rig.Run(), 0);
    std::smatch match;
    const std::string text = rig.console.screen().ToText();
    ASSERT_TRUE(std::regex_search(
        text, match, std::regex("Device unavailable in line ([0-9]+) of module DRIVER")))
        << text;
    lines.insert(std::stoi(match[1]));
  }
  EXPECT_EQ(lines.size(), std::size(fail_after));
}

}  // namespace
}  // namespace velquora
