// The chart command's words through the chart planner, and the chart it
// plans through its heading and rows.
//
// The input gives one or two names and birth dates, a first day or today,
// a number of days and a width; dates are mostly built from numbers near
// the calendar's edges (two-digit years, 1753, the step into year 10000,
// 47686), in the dialog's form or as ISO dates, quoted at times and padded
// with blanks at times past what a prompt takes. The plan must be made
// exactly when every name and date can be taken, as read here by the rule
// the commands document, and the days fit the calendar; a refusal is
// showable once standard error shows it.
// Every heading line is showable and within the width (but a name too long
// for any line, alone on its line); the axis fits the width, its labels and
// markers where the cells put -100%, -50%, 0, +50% and +100%. Every row is
// printable ASCII within the width: the day's date, worked out here from
// the day count, in a column as wide as the widest date of the chart, then
// each cycle's letter in the cell nearest to its sine, '*' where two meet,
// '|' on an empty zero cell. A run of rows is the rows of each day.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/chart_command.h"
#include "fuzz_check.h"
#include "support/reference_calendar.h"
#include "text_checks.h"
#include "typed_words.h"

namespace velquora::fuzz {
namespace {

// Rows checked one by one at each end of a long chart.
constexpr int kRowsChecked = 48;

// The date of a day count as mm/dd/yyyy (111 is 01/01/1753).
std::string DateText(std::int64_t day_number) {
  const support::CivilDate date = CivilOfCount(day_number);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", static_cast<int>(date.month),
                static_cast<int>(date.day), static_cast<int>(date.year));
  return text;
}

struct Typed {
  std::vector<std::string> words;  // NAME DATE [NAME DATE]
  std::optional<std::string> from;
  CivilDate today;
  int days = 1;
  int width = 80;
};

Typed ReadInput(FuzzedDataProvider& input) {
  Typed typed;
  const int people = input.ConsumeBool() ? 2 : 1;
  for (int p = 0; p < people; ++p) {
    typed.words.push_back(Name(input));
    typed.words.push_back(TypedDate(input));
  }
  if (input.ConsumeIntegralInRange(0, 3) != 0) typed.from = TypedDate(input);
  const int month = input.ConsumeIntegralInRange(1, 12);
  const int day = input.ConsumeIntegralInRange(1, 28);
  typed.today = {.year = input.ConsumeIntegralInRange(1753, 47686), .month = month, .day = day};
  typed.width = input.ConsumeIntegralInRange(CycleChart::kMinWidth, CycleChart::kMaxWidth);
  typed.days = input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 100000)
                                   : input.ConsumeIntegralInRange(1, 2 * kRowsChecked);
  return typed;
}

std::string Describe(const Typed& typed) {
  std::string text = "words:";
  for (const std::string& word : typed.words)
    text += " [" + ShownText(word) + "]";
  text += " from [" + (typed.from ? ShownText(*typed.from) : std::string("today")) + "]";
  return text + " days " + std::to_string(typed.days) + " width " + std::to_string(typed.width);
}

struct Axis {
  std::size_t start = 0;  // the column of the first cell
  int cells = 0;
  int CellOf(double value) const {
    return static_cast<int>(std::lround((value + 1) / 2 * (cells - 1)));
  }
};

// The heading: showable lines within the width, the axis's labels and
// markers where its cells put them. Returns the axis.
Axis CheckHeading(const std::vector<std::string>& heading, const Typed& typed,
                  std::size_t date_width) {
  const std::string what = Describe(typed);
  FUZZ_CHECK(heading.size() >= 4, what);
  const auto width = static_cast<std::size_t>(typed.width);
  for (std::size_t k = 0; k + 2 < heading.size(); ++k) {
    const std::string& line = heading[k];
    FUZZ_CHECK(IsShowable(line), what + "\n" + ShownText(line));
    if (DecodeUtf8(line)->size() <= width) continue;
    // Only a name that no line can hold stands past the width, alone.
    bool alone = false;
    for (std::size_t p = 0; p < typed.words.size() / 2; ++p) {
      const std::string piece =
          ShownName(typed.words[2 * p]) + (p == 0 ? " (P E I):" : " (p e i):");
      alone = alone || line == piece || line == "  " + piece;
    }
    FUZZ_CHECK(alone, what + "\n" + line);
  }
  const std::string& labels = heading[heading.size() - 2];
  const std::string& markers = heading.back();
  Axis axis;
  axis.start = markers.find_first_not_of(' ');
  FUZZ_CHECK(axis.start == date_width + 1, what + "\n" + markers);
  axis.cells = static_cast<int>(markers.size() - axis.start);
  // Odd, so that 0 has a cell; as many as the width leaves.
  FUZZ_CHECK(axis.cells % 2 == 1 && markers.size() <= width && markers.size() + 1 >= width,
             what + "\n" + markers);
  std::string expected(axis.start, ' ');
  expected.append(static_cast<std::size_t>(axis.cells), '-');
  for (double at : {-1.0, -0.5, 0.0, 0.5, 1.0})
    expected[axis.start + static_cast<std::size_t>(axis.CellOf(at))] = '+';
  FUZZ_CHECK(markers == expected, what + "\n" + markers + "\n" + expected);
  FUZZ_CHECK(labels.size() == markers.size() && labels.substr(axis.start, 5) == "-100%" &&
                 labels.ends_with("+100%") &&
                 labels.substr(axis.start + static_cast<std::size_t>(axis.CellOf(0)), 2) == "0%",
             what + "\n" + labels);
  return axis;
}

// The row of a day for people born on `births`, worked out from the sines.
std::string ExpectedRow(std::int64_t day, const std::vector<std::int64_t>& births,
                        const Axis& axis) {
  std::string cells(static_cast<std::size_t>(axis.cells), ' ');
  std::vector<int> count(cells.size(), 0);
  cells[static_cast<std::size_t>(axis.CellOf(0))] = '|';
  static constexpr std::string_view kLetters[] = {"PEI", "pei"};
  static constexpr double kLengths[] = {23, 28, 33};
  for (std::size_t p = 0; p < births.size(); ++p) {
    for (std::size_t k = 0; k < 3; ++k) {
      const double phase = std::fmod(static_cast<double>(day - births[p]), kLengths[k]);
      const auto cell = static_cast<std::size_t>(
          axis.CellOf(std::sin(2 * std::numbers::pi * phase / kLengths[k])));
      cells[cell] = ++count[cell] > 1 ? '*' : kLetters[p][k];
    }
  }
  std::string row = DateText(day);
  row.resize(axis.start, ' ');
  row += cells;
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Rows from `first` on, as AppendRows writes them, against each day's own
// row and the expected one.
void CheckRows(const CycleChart& chart, std::int64_t first, int count,
               const std::vector<std::int64_t>& births, const Axis& axis, const Typed& typed) {
  std::string rows;
  chart.AppendRows(rows, first, count);
  std::size_t at = 0;
  for (int k = 0; k < count; ++k) {
    const std::size_t end = rows.find('\n', at);
    FUZZ_CHECK(end != std::string::npos, Describe(typed));
    const std::string row = rows.substr(at, end - at);
    at = end + 1;
    const std::int64_t day = first + k;
    FUZZ_CHECK(row.size() <= static_cast<std::size_t>(typed.width), Describe(typed) + "\n" + row);
    FUZZ_CHECK(std::all_of(row.begin(), row.end(), [](char c) { return c >= ' ' && c <= '~'; }),
               Describe(typed));
    const std::string expected = ExpectedRow(day, births, axis);
    FUZZ_CHECK(row == expected, Describe(typed) + "\n" + row + "\n" + expected);
    std::string alone;  // the same day as a run of its own
    chart.AppendRows(alone, day, 1);
    FUZZ_CHECK(alone == row + "\n", Describe(typed) + "\n" + row);
  }
  FUZZ_CHECK(at == rows.size(), Describe(typed));
}

void CheckChart(const ChartPlan& plan, const Typed& typed, const std::vector<std::int64_t>& births,
                std::int64_t first) {
  const std::string what = Describe(typed);
  FUZZ_CHECK(plan.first_day == first && plan.days == typed.days, what);
  const std::int64_t last = first + typed.days - 1;
  const Axis axis = CheckHeading(plan.chart.Heading(), typed, DateText(last).size());
  const int head = std::min(typed.days, kRowsChecked);
  CheckRows(plan.chart, first, head, births, axis, typed);
  if (typed.days > head) {
    const int tail = std::min(typed.days - head, kRowsChecked);
    CheckRows(plan.chart, last - tail + 1, tail, births, axis, typed);
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  FuzzedDataProvider input(data, size);
  const Typed typed = ReadInput(input);
  ChartCommand command;
  for (const std::string& word : typed.words)
    command.operands.push_back(word);
  if (typed.from) command.from = *typed.from;
  command.days = typed.days;
  command.width = typed.width;
  const Result<ChartPlan> plan = PlanChart(command, typed.today);

  // Whether it can be planned, from each part on its own, and if not, the
  // first part at fault in the order the words come.
  const std::size_t people = typed.words.size() / 2;
  std::optional<std::string> refusal;
  std::vector<std::int64_t> births;
  std::vector<ReadDay> birth_days;
  std::vector<std::string> notes;
  for (std::size_t p = 0; p < people && !refusal; ++p) {
    const std::string number = std::to_string(p + 1);
    const std::string& name = typed.words[2 * p];
    const std::string& date = typed.words[2 * p + 1];
    const std::optional<ReadDay> birth = ReadDate("date of birth " + number, date);
    if (!NameTaken(name)) {
      refusal = RefusedWord("name " + number, name);
    } else if (!birth) {
      refusal = RefusedWord("date of birth " + number, date);
    } else {
      births.push_back(birth->count);
      birth_days.push_back(*birth);
      if (!birth->note.empty()) notes.push_back(birth->note);
    }
  }
  std::optional<ReadDay> first;
  if (!refusal) {
    first = typed.from ? ReadFirstDay(*typed.from, CountOfToday(typed.today))
                       : ReadDay{CountOfToday(typed.today), ""};
    if (!first) {
      refusal = RefusedWord("--from date", *typed.from);
    } else if (first->count + typed.days - 1 > kLastDay) {
      refusal = PastTheEnd(typed.days, *first);
    } else if (!first->note.empty()) {
      notes.push_back(first->note);
    }
  }
  // No day before a birth is drawn.
  for (std::size_t p = 0; p < births.size() && !refusal; ++p) {
    if (first->count < births[p]) {
      refusal = BeforeBirth(
          *first, people == 1 ? "the date of birth" : "date of birth " + std::to_string(p + 1),
          birth_days[p]);
    }
  }
  if (!plan) {
    FUZZ_CHECK(refusal, Describe(typed) + "\n" + ShownText(plan.refusal().text));
    CheckRefusal(plan.refusal(), *refusal, Describe(typed));
    return 0;
  }
  FUZZ_CHECK(!refusal, Describe(typed) + "\nnot refused: " + ShownText(refusal.value_or("")));
  CheckNotes(plan->notes, notes, Describe(typed));
  CheckChart(*plan, typed, births, first->count);
  return 0;
}
