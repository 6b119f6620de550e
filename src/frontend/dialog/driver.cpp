/*
 * Runs the whole conversation: the title once, then passes of questions, calculation and report
 * until the answer to another pass is not yes. The steps hand data on through the one record
 * `state_`: RunDialog stores names, dates and the printer choice, Compute works from the stored
 * dates, and WriteReport reads the results back, so their order in Run matters. Printer output is
 * split over two steps: heading and dates go out during the questions, the figures with the
 * report.
 */
#include "frontend/dialog/driver.h"

#include <array>
#include <initializer_list>

#include "common/real.h"
#include "dates/date_parser.h"
#include "frontend/dialog/record_steps.h"
#include "frontend/report/date_entry.h"

namespace velquora {
namespace {

// Entries count from 1 and entry k lands on screen row k, so 22 of them leave row 23 free for the
// key prompt.
constexpr int kTitleEntries = 22;
constexpr std::string_view kKeyPrompt = "                         Hit any key to continue . . . ";

// The title's own words: what the program computes and how to use it.
struct MakerLine {
  int entry;
  std::string_view text;
};
constexpr std::array<MakerLine, 5> kMakerLines = {{
    {9, "Biorhythm compatibility of two people"},
    {10, "from the physical (23-day), emotional (28-day)"},
    {11, "and intellectual (33-day) cycles of their birth dates"},
    {12, "Type two names and two dates of birth when asked"},
    {20, "Dates go as mm/dd/yy; Ctrl+C at a prompt stops the program"},
}};

// Exact match: an empty answer or "yes" counts as no. Callers run LowerYes first so that "Y"
// passes too.
bool IsYes(const std::string& answer) {
  return answer == "y";
}

// "Y" is the one case change the program makes, for the yes/no answers
// that turn the printer on and ask for another pass.
void LowerYes(std::string& answer) {
  if (answer == "Y") answer = "y";
}

}  // namespace

// The values are matched by position, so this order must follow the member order of PassFigures.
PassFigures PassFiguresOf(const DriverState& state) {
  return {state.PersonName1,         state.PersonName2,     state.BirthDate1,
          state.BirthDate2,          state.PhysicalPercent, state.EmotionalPercent,
          state.IntellectualPercent, state.AveragePercent};
}

std::string CenterLine(std::string_view line) {
  // One column short of exact centring; the blank count is the number of
  // whole k with 1 <= k <= h.
  const double h = (80.0 - static_cast<double>(line.size())) / 2 - 1;
  // For the 8 characters of "VELQUORA" h is 35, giving 35 blanks; for 37 characters h is 20.5,
  // giving 20. Testing h first keeps a negative value, from a line over 78 long, out of the
  // unsigned cast.
  const auto blanks = h >= 1 ? static_cast<std::size_t>(Floor(h)) : 0;
  return std::string(blanks, ' ') + std::string(line);
}

void Driver::Run() {
  SetUpTitle();
  for (;;) {
    RunDialog();
    Compute();
    WriteReport();
    keyboard_.BreakCheck();
    state_.MoreAnswer = keyboard_.PromptedInput("Want more (y/n) ");
    LowerYes(state_.MoreAnswer);
    keyboard_.BreakCheck();
    if (!IsYes(state_.MoreAnswer)) console_.EndProgram();
  }
}

void Driver::SetUpTitle() {
  keyboard_.BreakCheck();
  console_.ClearScreen();
  for (std::string& entry : state_.TitleLines)
    entry.clear();
  state_.TitleLines[5] = "VELQUORA";
  for (const MakerLine& maker : kMakerLines)
    state_.TitleLines[maker.entry] = maker.text;
  state_.TitleLines[15] = "Version 1.1, Released May, 1993";
  for (int k = 1; k <= kTitleEntries; ++k) {
    keyboard_.BreakCheck();
    std::string& entry = state_.TitleLines[k];
    // Unused entries must stay empty: centring an empty string would turn it into 39 blanks.
    if (!entry.empty()) entry = CenterLine(entry);
  }
  ShowTitle();
}

void Driver::ShowTitle() {
  keyboard_.BreakCheck();
  console_.ClearScreen();
  console_.SetCursor(1, 1, 0);
  for (int k = 1; k <= kTitleEntries; ++k) {
    keyboard_.BreakCheck();
    console_.WriteText(Target::kScreen, state_.TitleLines[k], true);
  }
  WaitForKey();
}

void Driver::WaitForKey() {
  keyboard_.BreakCheck();
  BlankKeyRow();
  console_.SetCursor(23, 1, 1);
  console_.WriteText(Target::kScreen, kKeyPrompt, false);
  keyboard_.AwaitAnyKey();  // the key itself is discarded, whatever it is
  BlankKeyRow();
  console_.SetCursor(1, 1, 0);
}

// The 80 blanks fill the row without ending the line, which leaves the cursor past column 80. The
// second SetCursor brings it back before another character could move it to row 24.
void Driver::BlankKeyRow() {
  console_.SetCursor(23, 1, 0);
  console_.WriteText(Target::kScreen, console_.Blanks(80), false);
  console_.SetCursor(23, 1, 0);
}

void Driver::RunDialog() {
  do {
    keyboard_.BreakCheck();
    console_.ClearScreen();
    AskNames();
    state_.BirthDate1 = AskDate("Date of birth, person number 1");
    state_.BirthDate2 = AskDate("Date of birth, person number 2");
    keyboard_.BreakCheck();
    state_.PrinterChoice = keyboard_.PromptedInput("Want printer on (y/n) ");
    LowerYes(state_.PrinterChoice);
    EmptyLine();
    state_.OkAnswer = keyboard_.PromptedInput("Everything ok above (y/n) ");
    // The heading and dates reach the printer before the answer is looked
    // at, so an "n" prints them once more on the corrected pass.
    if (IsYes(state_.PrinterChoice)) PrinterLine(ReportLine::kHeading);
    EmptyLine();
    if (IsYes(state_.PrinterChoice)) PrinterLine(ReportLine::kDates);
    // Only "n" or "N" repeats the pass, with all questions asked afresh; any other answer, an
    // empty one included, accepts it.
    keyboard_.BreakCheck();
  } while (state_.OkAnswer == "n" || state_.OkAnswer == "N");
}

void Driver::AskNames() {
  keyboard_.BreakCheck();
  console_.SetCursor(3, std::nullopt, std::nullopt);
  Line({"        Please enter the names of the two people whose "});
  Line({"        biorhythms you want to compare. . ."});
  EmptyLine();
  state_.PersonName1 = keyboard_.PromptedLineInput("Name Number 1 ");
  EmptyLine();
  state_.PersonName2 = keyboard_.PromptedLineInput("Name Number 2 ");
  EmptyLine();
  Line({"        Now please enter their dates of birth, using"});
  Line({"        the form mm/dd/yy, like 9/15/43. . ."});
  EmptyLine();
}

// Only the cleaned text is returned and the count made here is dropped; Compute splits and counts
// the date again from the record.
std::string Driver::AskDate(std::string_view prompt) {
  for (;;) {
    keyboard_.BreakCheck();
    const std::string typed = keyboard_.PromptedInput(prompt);
    EmptyLine();
    // The checker, then the calendar: a year it cannot count is told and
    // asked again, rather than reported from day 0.
    const Result<CountedDate> date = EnterDate(typed);
    if (date) return RemoveBlanks(typed);  // the checker's cleaned copy
    Line({date.refusal().text});
  }
}

// DateText and DayNumber are single slots used for both people in turn, so the first count must be
// copied to DayCount1 before the second date overwrites it. CompareCycles comes last, once both
// counts are stored.
void Driver::Compute() {
  keyboard_.BreakCheck();
  state_.DateText = state_.BirthDate1;
  SplitDate(state_);
  CountDayNumber(state_);
  state_.DayCount1 = state_.DayNumber;
  keyboard_.BreakCheck();
  state_.DateText = state_.BirthDate2;
  SplitDate(state_);
  CountDayNumber(state_);
  state_.DayCount2 = state_.DayNumber;
  keyboard_.BreakCheck();
  CompareCycles(state_);
}

void Driver::WriteReport() {
  const bool printing = IsYes(state_.PrinterChoice);
  keyboard_.BreakCheck();
  console_.ClearScreen();
  EmptyLine();
  EmptyLine();
  Line({" . . . for ", state_.PersonName1, " and ", state_.PersonName2, ". . ."});
  EmptyLine();
  NumberLine("Biorhythm indicated physical compatibility is . . . ", state_.PhysicalPercent);
  // Printer lines are sent between screen lines and run ahead of them: the emotional figure is
  // printed before the screen shows it.
  if (printing) {
    PrinterLine(ReportLine::kBeforeFigures);
    PrinterLine(ReportLine::kPhysical);
    PrinterLine(ReportLine::kEmotional);
  }
  EmptyLine();
  if (printing) {
    PrinterLine(ReportLine::kIntellectual);
    PrinterLine(ReportLine::kAfterFigures);
  }
  NumberLine("Biorhythm indicated emotional compatibility is . . .", state_.EmotionalPercent);
  EmptyLine();
  NumberLine("Biorhythm indicated intellectual compatibility is . ", state_.IntellectualPercent);
  for (int k = 0; k < 3; ++k)
    EmptyLine();
  NumberLine(" * * * Average Compatibility is * * *", state_.AveragePercent);
  if (printing) PrinterLine(ReportLine::kAverage);
  EmptyLine();
  if (printing) {
    PrinterLine(ReportLine::kEnd1);
    PrinterLine(ReportLine::kEnd2);
    PrinterLine(ReportLine::kEnd3);
    PrinterLine(ReportLine::kEnd4);
  }
}

// Exactly one item ends the printer's line. Without a percentage it is the last text: of two
// texts, k = 1 ends it. With one, no text does, and the closing "%" ends it after the number.
void Driver::PrinterLine(ReportLine line, Where where) {
  const ReportLineItems items = ItemsOf(line, PassFiguresOf(state_));
  keyboard_.BreakCheck();
  for (std::size_t k = 0; k < items.count; ++k) {
    console_.WriteText(Target::kPrinter, items.texts[k], !items.percent && k + 1 == items.count,
                       where);
  }
  if (!items.percent) return;
  console_.WriteNumber(Target::kPrinter, *items.percent, where);
  console_.WriteText(Target::kPrinter, "%", true, where);
}

void Driver::Line(std::initializer_list<std::string_view> items) {
  keyboard_.BreakCheck();
  std::size_t left = items.size();
  for (std::string_view item : items) {
    // `left` reaches 0 on the last item only, so three items pass false, false, true. An empty
    // list would write nothing, not even a line end, which is why EmptyLine passes one empty item.
    console_.WriteText(Target::kScreen, item, --left == 0);
  }
}

void Driver::EmptyLine() {
  Line({""});
}

void Driver::NumberLine(std::string_view label, float value) {
  keyboard_.BreakCheck();
  console_.WriteText(Target::kScreen, label, false);
  console_.WriteNumber(Target::kScreen, value);
  console_.WriteText(Target::kScreen, "%", true);
}

}  // namespace velquora
