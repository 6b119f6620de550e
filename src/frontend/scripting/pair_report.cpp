#include "frontend/scripting/pair_report.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/number_text.h"
#include "common/utf8.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"
#include "frontend/console/cp437.h"
#include "frontend/console/input_item.h"
#include "frontend/report/report_lines.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

// Whole numbers as JSON integers; every one here is below 2^24.
void AppendWhole(std::string& out, float value) {
  char digits[16];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<long>(value));
  (void)error;  // sixteen places hold any long
  out.append(digits, end);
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

constexpr std::uint32_t kMostPercent = 100;
constexpr std::uint32_t kMostSum = 3 * kMostPercent;

// Up to seven characters of digits, and their count.
struct Digits {
  std::array<char, 7> text{};
  std::uint8_t size = 0;
  constexpr void Add(char c) { text[size++] = c; }
  constexpr void AddWhole(std::uint32_t value) {
    if (value >= 100) Add(static_cast<char>('0' + value / 100));
    if (value >= 10) Add(static_cast<char>('0' + value / 10 % 10));
    Add(static_cast<char>('0' + value % 10));
  }
  std::string_view view() const { return {text.data(), size}; }
};

constexpr std::array<Digits, kMostPercent + 1> kPercentDigits = [] {
  std::array<Digits, kMostPercent + 1> table{};
  for (std::uint32_t p = 0; p <= kMostPercent; ++p)
    table[p].AddWhole(p);
  return table;
}();

// The average of a sum of three, cut to hundredths: a whole number, or one
// with .33 or .66, as the report writes it.
constexpr std::array<Digits, kMostSum + 1> kAverageDigits = [] {
  std::array<Digits, kMostSum + 1> table{};
  for (std::uint32_t sum = 0; sum <= kMostSum; ++sum) {
    const std::uint32_t hundredths = 100 * sum / 3;
    table[sum].AddWhole(hundredths / 100);
    if (hundredths % 100 == 0) continue;
    table[sum].Add('.');
    table[sum].Add(static_cast<char>('0' + hundredths % 100 / 10));
    table[sum].Add(static_cast<char>('0' + hundredths % 10));
  }
  return table;
}();

// The single the calculator gives for the average of a sum of three.
float AverageOfSum(std::uint32_t sum) {
  const std::uint32_t hundredths = 100 * sum / 3;  // cut, not rounded
  return static_cast<float>(static_cast<double>(hundredths) / 100);
}

// The codes of a name that was checked when it was taken.
std::string CodesOf(std::string_view utf8) {
  Result<std::string> codes = NameCodesFromUtf8(utf8);
  return codes ? std::move(codes).value() : std::string();
}

// The whole number a value holds from 0 to `most`, or nothing.
std::optional<std::uint32_t> WholeUpTo(float value, std::uint32_t most) {
  // Written so that a NaN is out of range too.
  const bool in_range = value >= 0 && value <= static_cast<float>(most);
  if (!in_range) return std::nullopt;
  const auto whole = static_cast<std::uint32_t>(value);
  if (static_cast<float>(whole) != value) return std::nullopt;
  return whole;
}

}  // namespace

std::string PercentDigits(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.front() == '.') text.insert(0, 1, '0');
  return text;
}

void AppendPercentDigits(std::string& out, float percent) {
  if (const std::optional<std::uint32_t> whole = WholeUpTo(percent, kMostPercent)) {
    out += kPercentDigits[*whole].view();
  } else {
    out += PercentDigits(percent);
  }
}

void AppendAverageDigits(std::string& out, const Compatibility& result) {
  const float sum = result.cycles[0].percent + result.cycles[1].percent + result.cycles[2].percent;
  const std::optional<std::uint32_t> whole = WholeUpTo(sum, kMostSum);
  if (whole && AverageOfSum(*whole) == result.average) {
    out += kAverageDigits[*whole].view();
  } else {
    out += PercentDigits(result.average);
  }
}

std::string_view AverageDigitsOfSum(std::uint32_t sum) {
  return kAverageDigits[sum].view();
}

MaybeRefusal PairReport::Compare(const PairInput& input) {
  if (MaybeRefusal why = TakeNameOf(0, input.name1)) return why;
  if (MaybeRefusal why = TakeNameOf(1, input.name2)) return why;
  if (MaybeRefusal why = EnterBirthDate(0, input.date1)) return why;
  if (MaybeRefusal why = EnterBirthDate(1, input.date2)) return why;
  result_ = CompareDayCounts(dates_[0].day_number, dates_[1].day_number);
  return std::nullopt;
}

// Printable ASCII is taken as it stands; anything else is checked as the
// conversion to codes would check it, without converting it.
MaybeRefusal PairReport::TakeNameOf(int person, std::string_view utf8) {
  Name& name = names_[person];
  name.given = utf8;
  name.traits = {};
  if (IsPlainAscii(utf8) && utf8.size() <= kMaxAnswerLength) return std::nullopt;
  const Result<NameTraits> traits = CheckNameUtf8(utf8);
  if (!traits) {
    return NamedRefusal("name " + std::to_string(person + 1), utf8, traits.refusal().text);
  }
  name.traits = *traits;
  return std::nullopt;
}

// The date as the dialog takes it at the prompt of person `person` + 1.
MaybeRefusal PairReport::EnterBirthDate(int person, std::string_view typed) {
  auto refuse = [&](std::string_view why) {
    return NamedRefusal("date of birth " + std::to_string(person + 1), typed, why);
  };
  if (typed.size() > kMaxAnswerLength) return refuse(TooLongForAnAnswer(typed.size()));
  const Result<ScriptDate> date = ReadScriptDate(typed);
  if (!date) return refuse(date.refusal().text);
  const CountedDate& counted = date->counted;
  dates_[person] = {typed,
                    date->item,
                    counted.numbers.month,
                    counted.numbers.day,
                    WorkingYear(counted.numbers.year),
                    counted.day_number};
  return std::nullopt;
}

std::string PairReport::PrinterText() const {
  // The codes of names that were checked when they were taken.
  const std::string name1 = CodesOf(names_[0].given);
  const std::string name2 = CodesOf(names_[1].given);
  const std::string birth_date1 = RemoveBlanks(dates_[0].item);
  const std::string birth_date2 = RemoveBlanks(dates_[1].item);
  return ShownTextOfPass({name1, name2, birth_date1, birth_date2, result_.cycles[0].percent,
                          result_.cycles[1].percent, result_.cycles[2].percent, result_.average});
}

// UTF-8 names come back as given, every character being its code's glyph,
// unless a byte was a control code, which is shown as its glyph.
void PairReport::AppendShownName(std::string& out, int person) const {
  const Name& name = names_[person];
  if (!name.traits.raw_controls) {
    out += name.given;
    return;
  }
  for (char code : CodesOf(name.given))
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
}

void PairReport::AppendJson(std::string& out) const {
  out += "{\"names\":[";
  for (int person = 0; person < 2; ++person) {
    if (person > 0) out += ',';
    const Name& name = names_[person];
    if (!name.traits.control_glyphs) {
      AppendJsonString(out, name.given);
    } else {
      // What the printer gets, with the controls a glyph stands for; JSON
      // escapes those.
      std::string utf8;
      AppendPrinterUtf8(utf8, CodesOf(name.given));
      AppendJsonString(out, utf8);
    }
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
  AppendAverageDigits(out, result_);
  out += '}';
}

void PairReport::AppendTabSeparated(std::string& out) const {
  AppendShownName(out, 0);
  out += '\t';
  AppendShownName(out, 1);
  // The figures gathered first and appended at once.
  std::string figures;
  for (const CycleResult& cycle : result_.cycles) {
    figures += '\t';
    AppendPercentDigits(figures, cycle.percent);
  }
  figures += '\t';
  AppendAverageDigits(figures, result_);
  out += figures;
}

void PairReport::AppendCsv(std::string& out) const {
  for (int person = 0; person < 2; ++person) {
    std::string shown;
    AppendShownName(shown, person);
    AppendCsvField(out, shown);
    out += ',';
  }
  for (const CycleResult& cycle : result_.cycles) {
    AppendPercentDigits(out, cycle.percent);
    out += ',';
  }
  AppendAverageDigits(out, result_);
}

}  // namespace velquora
