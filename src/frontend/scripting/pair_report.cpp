#include "frontend/scripting/pair_report.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "common/byte_block.h"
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

constexpr std::uint32_t kMostPercent = 100;
constexpr std::uint32_t kMostSum = 3 * kMostPercent;

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

using Digits = TextPiece<8>;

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

// Each cycle's JSON member by remainder, its divider before it:
// "physical":{"length":23,"remainder":22,"percent":91}.
using CycleJson = TextPiece<64>;
constexpr std::size_t kMostRemainder = 33;
constexpr std::array<std::array<CycleJson, kMostRemainder + 1>, 3> kCycleJson = [] {
  std::array<std::array<CycleJson, kMostRemainder + 1>, 3> table{};
  for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
    const auto length = static_cast<std::uint32_t>(kCycleLengths[k]);
    for (std::uint32_t r = 1; r <= length; ++r) {
      CycleJson& piece = table[k][r];
      if (k > 0) piece.Add(',');
      piece.Add('"');
      piece.Add(kCycleNames[k]);
      piece.Add("\":{\"length\":");
      piece.AddWhole(length);
      piece.Add(",\"remainder\":");
      piece.AddWhole(r);
      piece.Add(",\"percent\":");
      piece.AddWhole(WholePercent(length, r));
      piece.Add('}');
    }
  }
  return table;
}();
static_assert(kCycleLengths.back() == kMostRemainder);

// The codes of a name that was checked when it was taken.
std::string CheckedNameCodes(std::string_view utf8) {
  Result<std::string> codes = NameCodesFromUtf8(utf8);
  return codes ? std::move(codes).value() : std::string();
}

// The traits of a name, checked as the conversion to codes would check it,
// without converting it: printable ASCII is taken as it stands.
Result<NameTraits> NameTraitsOf(std::string_view utf8) {
  if (IsPlainAscii(utf8) && utf8.size() <= kMaxAnswerLength) return NameTraits{};
  return CheckNameUtf8(utf8);
}

Result<NameTraits> TakeNameOf(int person, std::string_view utf8) {
  Result<NameTraits> traits = NameTraitsOf(utf8);
  if (!traits) return NamedRefusal("name " + std::to_string(person), utf8, traits.refusal().text);
  return traits;
}

// The date as the dialog takes it at the prompt of person `person`.
Result<CountedDate> EnterBirthDate(int person, std::string_view typed) {
  auto refuse = [&](std::string_view why) {
    return NamedRefusal("date of birth " + std::to_string(person), typed, why);
  };
  if (typed.size() > kMaxAnswerLength) return refuse(TooLongForAnAnswer(typed.size()));
  Result<CountedDate> date = ReadScriptDate(typed);
  if (!date) return refuse(date.refusal().text);
  return date;
}

// A date in whole numbers when the checker's one pass accepts it and its
// year is counted. Such a text holds digits, separators and blanks alone,
// so that the prompt's item of it (see InputItemOf) is the same text but
// for blanks around it, which the one pass passes over: ReadScriptDate
// reads the same numbers. (This and the next give their answers apart from
// their values, as ReadPaddedDateInOnePass says why.)
bool CountCommonDate(std::string_view padded, WholeCountedDate& date) {
  WholeTypedDate numbers;
  return padded.size() <= kMaxAnswerLength &&
         ReadPaddedDateInOnePass(padded, numbers) == OnePassVerdict::kAccepted &&
         CountWholeDate(numbers, date);
}

// What NameTraitsOf gives, for a name whose memory is padded.
bool TakeCommonName(std::string_view padded, NameTraits& traits) {
  if (padded.size() <= kMaxAnswerLength && IsPaddedPlainAscii(padded)) {
    traits = {};
    return true;
  }
  const Result<NameTraits> checked = CheckNameUtf8(padded);
  if (checked) traits = *checked;
  return checked.ok();
}

std::string_view GivenName(const PairInput& given, int person) {
  return person == 0 ? given.name1 : given.name2;
}
std::string_view GivenDate(const PairInput& given, int person) {
  return person == 0 ? given.date1 : given.date2;
}

// The name as standard output shows it: UTF-8 as given, every character
// being its code's glyph, unless a byte was a control code, which is shown
// as its glyph.
std::string ShownName(const WholePair& pair, int person) {
  const std::string_view given = GivenName(pair.given, person);
  if (!pair.names[person].raw_controls) return std::string(given);
  std::string shown;
  for (char code : CheckedNameCodes(given))
    AppendUtf8(shown, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
  return shown;
}

char* WriteShownName(char* out, const WholePair& pair, int person) {
  if (!pair.names[person].raw_controls) return WritePadded(out, GivenName(pair.given, person));
  return Put(out, ShownName(pair, person));
}

char* WriteJsonName(char* out, const WholePair& pair, int person) {
  const std::string_view given = GivenName(pair.given, person);
  if (!pair.names[person].control_glyphs) return WritePaddedJsonString(out, given);
  // What the printer gets, with the controls a glyph stands for; JSON
  // escapes those.
  std::string utf8;
  AppendPrinterUtf8(utf8, CheckedNameCodes(given));
  return WriteJsonString(out, utf8);
}

char* WriteJsonDate(char* out, const WholePair& pair, int person) {
  const WholeCountedDate& date = pair.dates[person];
  out = Put(out, "{\"typed\":");
  out = WritePaddedJsonString(out, GivenDate(pair.given, person));
  out = Put(out, ",\"month\":");
  out = Put(out, kPercentDigits[date.month]);  // a month and a day are small numbers
  out = Put(out, ",\"day\":");
  out = Put(out, kPercentDigits[date.day]);
  out = Put(out, ",\"year\":");
  out = WriteWhole(out, date.year);
  out = Put(out, ",\"day_number\":");
  out = WriteWhole(out, date.day_number);
  *out++ = '}';
  return out;
}

// The three percentages and the average, each after `divider`.
char* WriteFigures(char* out, const WholeCycles& cycles, char divider) {
  for (const std::uint32_t percent : cycles.percents) {
    *out++ = divider;
    out = Put(out, kPercentDigits[percent]);
  }
  *out++ = divider;
  return Put(out, kAverageDigits[cycles.PercentSum()]);
}

// Appends what a writer writes into a buffer of kMostPairLineBytes, from
// copies of the pair's texts padded as the writers need them.
template <typename Write>
void AppendPairLine(std::string& out, const ComparedPair& pair, Write write) {
  WholePair whole = WholePairOf(pair);
  std::string texts;
  std::string_view* const given[] = {&whole.given.name1, &whole.given.date1, &whole.given.name2,
                                     &whole.given.date2};
  std::size_t starts[std::size(given)];
  for (std::size_t k = 0; k < std::size(given); ++k) {
    starts[k] = texts.size();
    texts += *given[k];
    texts.append(kBlockBytes, '\0');
  }
  for (std::size_t k = 0; k < std::size(given); ++k)
    *given[k] = std::string_view(texts).substr(starts[k], given[k]->size());
  char line[kMostPairLineBytes];
  out.append(line, write(line, whole));
}

}  // namespace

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

Result<ComparedPair> ComparePair(const PairInput& input) {
  ComparedPair pair;
  pair.given = input;
  const std::string_view names[] = {input.name1, input.name2};
  for (int person = 0; person < 2; ++person) {
    const Result<NameTraits> traits = TakeNameOf(person + 1, names[person]);
    if (!traits) return traits.refusal();
    pair.names[person] = *traits;
  }
  const std::string_view dates[] = {input.date1, input.date2};
  for (int person = 0; person < 2; ++person) {
    const Result<CountedDate> date = EnterBirthDate(person + 1, dates[person]);
    if (!date) return date.refusal();
    pair.dates[person] = *date;
  }
  pair.result = CompareDayCounts(pair.dates[0].day_number, pair.dates[1].day_number);
  return pair;
}

std::optional<WholePair> CompareCommonPair(const PairInput& padded) {
  // One object returned on every path, built where the caller keeps it.
  std::optional<WholePair> common(std::in_place);
  WholePair& pair = *common;
  pair.given = padded;
  for (int person = 0; person < 2; ++person) {
    if (!TakeCommonName(GivenName(padded, person), pair.names[person]) ||
        !CountCommonDate(GivenDate(padded, person), pair.dates[person])) {
      common.reset();
      return common;
    }
  }
  const std::uint32_t first = pair.dates[0].day_number, second = pair.dates[1].day_number;
  pair.cycles = WholeCyclesOfGap(first > second ? first - second : second - first);
  return common;
}

WholePair WholePairOf(const ComparedPair& pair) {
  WholePair whole;
  whole.given = pair.given;
  whole.names = pair.names;
  for (std::size_t person = 0; person < 2; ++person) {
    const CountedDate& date = pair.dates[person];
    whole.dates[person] = {static_cast<std::uint32_t>(date.numbers.month),
                           static_cast<std::uint32_t>(date.numbers.day),
                           static_cast<std::uint32_t>(WorkingYear(date.numbers.year)),
                           static_cast<std::uint32_t>(date.day_number),
                           static_cast<std::uint32_t>(date.numbers.year)};
  }
  const Compatibility& result = pair.result;
  whole.cycles.days_apart = static_cast<std::uint32_t>(result.days_apart);
  for (std::size_t k = 0; k < result.cycles.size(); ++k) {
    whole.cycles.remainders[k] = static_cast<std::uint8_t>(result.cycles[k].remainder);
    whole.cycles.percents[k] = static_cast<std::uint8_t>(result.cycles[k].percent);
  }
  return whole;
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

char* WritePairJson(char* out, const WholePair& pair) {
  out = Put(out, "{\"names\":[");
  out = WriteJsonName(out, pair, 0);
  *out++ = ',';
  out = WriteJsonName(out, pair, 1);
  out = Put(out, "],\"dates\":[");
  out = WriteJsonDate(out, pair, 0);
  *out++ = ',';
  out = WriteJsonDate(out, pair, 1);
  out = Put(out, "],\"days_apart\":");
  out = WriteWhole(out, pair.cycles.days_apart);
  out = Put(out, ",\"cycles\":{");
  for (std::size_t k = 0; k < kCycleJson.size(); ++k)
    out = Put(out, kCycleJson[k][pair.cycles.remainders[k]]);
  out = Put(out, "},\"average\":");
  out = Put(out, kAverageDigits[pair.cycles.PercentSum()]);
  *out++ = '}';
  return out;
}

char* WritePairTabSeparated(char* out, const WholePair& pair) {
  out = WriteShownName(out, pair, 0);
  *out++ = '\t';
  out = WriteShownName(out, pair, 1);
  return WriteFigures(out, pair.cycles, '\t');
}

char* WritePairCsv(char* out, const WholePair& pair) {
  for (int person = 0; person < 2; ++person) {
    out = pair.names[person].raw_controls ? WriteCsvField(out, ShownName(pair, person))
                                          : WritePaddedCsvField(out, GivenName(pair.given, person));
    if (person == 0) *out++ = ',';
  }
  return WriteFigures(out, pair.cycles, ',');
}

void AppendPairJson(std::string& out, const ComparedPair& pair) {
  AppendPairLine(out, pair, WritePairJson);
}

void AppendPairTabSeparated(std::string& out, const ComparedPair& pair) {
  AppendPairLine(out, pair, WritePairTabSeparated);
}

void AppendPairCsv(std::string& out, const ComparedPair& pair) {
  AppendPairLine(out, pair, WritePairCsv);
}

}  // namespace velquora
