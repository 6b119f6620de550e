#include "frontend/scripting/pair_report.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/number_text.h"
#include "common/real.h"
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

// The codes of a name that was checked when it was taken.
std::string CheckedNameCodes(std::string_view utf8) {
  Result<std::string> codes = NameCodesFromUtf8(utf8);
  return codes ? std::move(codes).value() : std::string();
}

std::string_view GivenName(const ComparedPair& pair, int person) {
  return person == 0 ? pair.given.name1 : pair.given.name2;
}
std::string_view GivenDate(const ComparedPair& pair, int person) {
  return person == 0 ? pair.given.date1 : pair.given.date2;
}

}  // namespace

// Printable ASCII is taken as it stands; anything else is checked as the
// conversion to codes would check it, without converting it.
Result<NameTraits> TakeNameOf(std::string_view what, std::string_view utf8) {
  if (IsPlainAscii(utf8) && utf8.size() <= kMaxAnswerLength) return NameTraits{};
  Result<NameTraits> traits = CheckNameUtf8(utf8);
  if (!traits) return NamedRefusal(what, utf8, traits.refusal().text);
  return traits;
}

Result<CountedDate> EnterBirthDate(std::string_view what, std::string_view typed) {
  auto refuse = [&](std::string_view why) { return NamedRefusal(what, typed, why); };
  if (typed.size() > kMaxAnswerLength) return refuse(TooLongForAnAnswer(typed.size()));
  Result<CountedDate> date = ReadScriptDate(typed);
  if (!date) return refuse(date.refusal().text);
  return date;
}

void AppendShownName(std::string& out, std::string_view given, const NameTraits& traits) {
  if (!traits.raw_controls) {
    out += given;
    return;
  }
  for (char code : CheckedNameCodes(given))
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
}

std::string PercentDigits(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.front() == '.') text.insert(0, 1, '0');
  return text;
}

void AppendPercentDigits(std::string& out, float percent) {
  if (const std::optional<std::int64_t> whole = WholeIn(percent, 0, kMostPercent)) {
    out += kPercentDigits[static_cast<std::size_t>(*whole)].view();
  } else {
    out += PercentDigits(percent);
  }
}

void AppendAverageDigits(std::string& out, const Compatibility& result) {
  const float sum = result.cycles[0].percent + result.cycles[1].percent + result.cycles[2].percent;
  const std::optional<std::int64_t> whole = WholeIn(sum, 0, kMostSum);
  if (whole && AverageOfPercentSum(static_cast<std::uint32_t>(*whole)) == result.average) {
    out += kAverageDigits[static_cast<std::size_t>(*whole)].view();
  } else {
    out += PercentDigits(result.average);
  }
}

Result<PairSide> ReadPairSide(std::string_view name, std::string_view date) {
  const Result<NameTraits> traits = TakeNameOf("name", name);
  if (!traits) return traits.refusal();
  const Result<CountedDate> counted = EnterBirthDate("date of birth", date);
  if (!counted) return counted.refusal();
  return PairSide{name, date, *traits, *counted};
}

ComparedPair PairOfSides(const PairSide& first, const PairSide& second) {
  ComparedPair pair;
  pair.given = {first.name, first.date, second.name, second.date};
  pair.names = {first.traits, second.traits};
  pair.dates = {first.counted, second.counted};
  pair.result = CompareDayCounts(first.counted.day_number, second.counted.day_number);
  return pair;
}

Result<ComparedPair> ComparePair(const PairInput& input) {
  // Both names before either date: the first fault of a line is the one
  // said.
  const std::string_view names[] = {input.name1, input.name2};
  constexpr std::string_view kNames[] = {"name 1", "name 2"};
  constexpr std::string_view kDates[] = {"date of birth 1", "date of birth 2"};
  std::array<NameTraits, 2> traits;
  for (int person = 0; person < 2; ++person) {
    const Result<NameTraits> taken = TakeNameOf(kNames[person], names[person]);
    if (!taken) return taken.refusal();
    traits[person] = *taken;
  }
  const std::string_view dates[] = {input.date1, input.date2};
  std::array<CountedDate, 2> counted;
  for (int person = 0; person < 2; ++person) {
    const Result<CountedDate> date = EnterBirthDate(kDates[person], dates[person]);
    if (!date) return date.refusal();
    counted[person] = *date;
  }
  return PairOfSides({input.name1, input.date1, traits[0], counted[0]},
                     {input.name2, input.date2, traits[1], counted[1]});
}

std::string PairPrinterText(const ComparedPair& pair) {
  // The codes of names that were checked when they were taken.
  const std::string name1 = CheckedNameCodes(pair.given.name1);
  const std::string name2 = CheckedNameCodes(pair.given.name2);
  const std::string birth_date1 = RemoveBlanks(pair.dates[0].item);
  const std::string birth_date2 = RemoveBlanks(pair.dates[1].item);
  const Compatibility& result = pair.result;
  return ShownTextOfPass({name1, name2, birth_date1, birth_date2, result.cycles[0].percent,
                          result.cycles[1].percent, result.cycles[2].percent, result.average});
}

void AppendPairJson(std::string& out, const ComparedPair& pair) {
  out += "{\"names\":[";
  for (int person = 0; person < 2; ++person) {
    if (person > 0) out += ',';
    if (!pair.names[person].control_glyphs) {
      AppendJsonString(out, GivenName(pair, person));
    } else {
      // What the printer gets, with the controls a glyph stands for; JSON
      // escapes those.
      std::string utf8;
      AppendPrinterUtf8(utf8, CheckedNameCodes(GivenName(pair, person)));
      AppendJsonString(out, utf8);
    }
  }
  out += "],\"dates\":[";
  for (int person = 0; person < 2; ++person) {
    const CountedDate& date = pair.dates[person];
    out += person > 0 ? ",{\"typed\":" : "{\"typed\":";
    AppendJsonString(out, GivenDate(pair, person));
    out += ',';
    AppendFields(out, {{"month", date.numbers.month},
                       {"day", date.numbers.day},
                       {"year", WorkingYear(date.numbers.year)},  // the year counted
                       {"day_number", date.day_number}});
    out += '}';
  }
  out += "],";
  const Compatibility& result = pair.result;
  AppendFields(out, {{"days_apart", result.days_apart}});
  out += ",\"cycles\":{";
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    const CycleResult& cycle = result.cycles[k];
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
  AppendAverageDigits(out, result);
  out += '}';
}

void AppendPairTabSeparated(std::string& out, const ComparedPair& pair) {
  AppendShownName(out, pair.given.name1, pair.names[0]);
  out += '\t';
  AppendShownName(out, pair.given.name2, pair.names[1]);
  // The figures gathered first and appended at once.
  std::string figures;
  for (const CycleResult& cycle : pair.result.cycles) {
    figures += '\t';
    AppendPercentDigits(figures, cycle.percent);
  }
  figures += '\t';
  AppendAverageDigits(figures, pair.result);
  out += figures;
}

void AppendPairCsv(std::string& out, const ComparedPair& pair) {
  for (int person = 0; person < 2; ++person) {
    std::string shown;
    AppendShownName(shown, GivenName(pair, person), pair.names[person]);
    AppendCsvField(out, shown);
    out += ',';
  }
  for (const CycleResult& cycle : pair.result.cycles) {
    AppendPercentDigits(out, cycle.percent);
    out += ',';
  }
  AppendAverageDigits(out, pair.result);
}

}  // namespace velquora
