#include "frontend/pair_report.h"

#include <bit>
#include <initializer_list>

#include "common/number_text.h"
#include "dates/day_number.h"
#include "frontend/cp437.h"
#include "frontend/date_entry.h"
#include "frontend/line_editor.h"
#include "frontend/report_lines.h"
#include "frontend/script_text.h"

namespace velquora {
namespace {

// Whole numbers as JSON integers; every one here is below 2^24.
void AppendWhole(std::string& out, float value) {
  out += std::to_string(static_cast<long>(value));
}

struct WholeField {
  std::string_view name;
  float value;
};

// "name":value pairs, divided by commas.
void AppendFields(std::string& out, std::initializer_list<WholeField> fields) {
  bool first = true;
  for (const WholeField& field : fields) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += field.name;
    out += "\":";
    AppendWhole(out, field.value);
  }
}

}  // namespace

std::string PercentDigits(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.front() == '.') text.insert(0, 1, '0');
  return text;
}

std::string PairReport::Compare(const PairInput& input) {
  const std::string_view names[] = {input.name1, input.name2};
  std::string* codes[] = {&state_.PersonName1, &state_.PersonName2};
  for (int person = 0; person < 2; ++person) {
    std::string why = TakeName(person + 1, names[person], *codes[person]);
    if (!why.empty()) return why;
    names_given_[person] = names[person];
    names_spelled_same_[person] = SpellsTheSame(names[person], *codes[person]);
  }
  std::string why = EnterBirthDate(0, input.date1, state_.BirthDate1);
  if (why.empty()) why = EnterBirthDate(1, input.date2, state_.BirthDate2);
  if (!why.empty()) return why;
  state_.DayCount1 = dates_[0].day_number;
  state_.DayCount2 = dates_[1].day_number;
  result_ = CompareDayCounts(state_.DayCount1, state_.DayCount2);
  return "";
}

// The date as the dialog takes it at the prompt of person `person` + 1.
std::string PairReport::EnterBirthDate(int person, std::string_view typed,
                                       std::string& birth_date) {
  auto refuse = [&](std::string_view why) {
    return Refusal("date of birth " + std::to_string(person + 1), typed, why);
  };
  if (typed.size() > LineEditor::kMaxLength) return refuse(TooLongForAnAnswer(typed.size()));
  DateEntry entry = EnterDate(state_, typed);
  if (!entry.accepted()) return refuse(entry.refusal);
  birth_date = std::move(entry.cleaned);
  dates_[person] = {typed, state_.DateMonth, state_.DateDay, WorkingYear(state_.DateYear),
                    state_.DayNumber};
  return "";
}

std::string PairReport::PrinterText() {
  CompareCycles(state_);
  std::string text;
  AppendPrinterUtf8(text, PrinterBytesOfPass(state_, "\n"));
  return text;
}

void PairReport::AppendNameUtf8(std::string& out, int person) const {
  if (names_spelled_same_[person]) {
    out += names_given_[person];
  } else {
    AppendPrinterUtf8(out, person == 0 ? state_.PersonName1 : state_.PersonName2);
  }
}

const std::string& PairReport::AverageDigits() {
  const auto key = std::bit_cast<std::uint32_t>(result_.average);
  auto found = average_digits_.find(key);
  if (found == average_digits_.end()) {
    found = average_digits_.emplace(key, PercentDigits(result_.average)).first;
  }
  return found->second;
}

void PairReport::AppendJson(std::string& out) {
  std::string name;
  out += "{\"names\":[";
  for (int person = 0; person < 2; ++person) {
    name.clear();
    AppendNameUtf8(name, person);
    if (person > 0) out += ',';
    AppendJsonString(out, name);
  }
  out += "],\"dates\":[";
  for (int person = 0; person < 2; ++person) {
    const DateFacts& date = dates_[person];
    out += person > 0 ? ",{\"typed\":" : "{\"typed\":";
    AppendJsonString(out, date.typed);
    out += ',';
    AppendFields(out, {{"month", date.month},
                       {"day", date.day},
                       {"year", date.year},
                       {"day_number", date.day_number}});
    out += '}';
  }
  out += "],";
  AppendFields(out, {{"days_apart", result_.days_apart}});
  out += ",\"cycles\":{";
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    const CycleResult& cycle = result_.cycles[k];
    if (k > 0) out += ',';
    out += '"';
    out += kCycleNames[k];
    out += "\":{";
    AppendFields(
        out,
        {{"length", cycle.length}, {"remainder", cycle.remainder}, {"percent", cycle.percent}});
    out += '}';
  }
  out += "},\"average\":";
  out += AverageDigits();
  out += '}';
}

void PairReport::AppendTabSeparated(std::string& out) {
  AppendNameUtf8(out, 0);
  out += '\t';
  AppendNameUtf8(out, 1);
  for (const CycleResult& cycle : result_.cycles) {
    out += '\t';
    AppendWhole(out, cycle.percent);
  }
  out += '\t';
  out += AverageDigits();
}

}  // namespace velquora
