/*
 * Compares two people from their names and typed birth dates, and writes the outcome as printer
 * text, a JSON object or a tab-separated line. Compare comes first: it fills the names, dates and
 * result that the writers then read without checking them again. A refusal stops it at once, so
 * the writers are for a pair that Compare accepted. Percentages and averages are looked up in a
 * table of ready digits where they match an entry, and spelled afresh otherwise.
 */
#include "frontend/pair_report.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>

#include "common/number_text.h"
#include "common/utf8.h"
#include "dates/date_parser.h"
#include "dates/day_number.h"
#include "frontend/cp437.h"
#include "frontend/line_editor.h"
#include "frontend/report_lines.h"
#include "frontend/script_text.h"

namespace velquora {
namespace {

// Whole numbers as JSON integers; every one here is below 2^24.
void AppendWhole(std::string& out, float value) {
  char digits[16];
  // The cast drops any fraction, so only figures known to be whole belong here.
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<long>(value));
  (void)error;  // sixteen places hold any long
  // to_chars writes no terminating zero; the pointer it returned marks where the digits stop.
  out.append(digits, end);
}

struct WholeField {
  std::string_view name;
  float value;
};

// "name":value pairs, divided by commas.
void AppendFields(std::string& out, std::initializer_list<WholeField> fields) {
  // No braces are written, so a caller can put other members before or after these in the same
  // object. Names go out unescaped and must need no JSON escaping.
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

// The digits of every whole percentage, and of the average of every sum of
// three, spelled once.
struct DigitTables {
  std::array<std::string, kMostPercent + 1> percents;
  // Kept beside the digits so that AppendAverageDigits can check that an entry is the very value
  // it has to write.
  std::array<float, kMostSum + 1> averages{};
  std::array<std::string, kMostSum + 1> average_digits;
};

// The table is built on the first call and shared by every later one; it is never changed after
// that.
const DigitTables& Digits() {
  static const DigitTables tables = [] {
    DigitTables made;
    for (std::uint32_t p = 0; p <= kMostPercent; ++p)
      made.percents[p] = PercentDigits(static_cast<float>(p));
    for (std::uint32_t sum = 0; sum <= kMostSum; ++sum) {
      // The integer division cuts the average to hundredths instead of rounding it: a sum of 200
      // gives 20000 / 3 = 6666, then 66.66.
      const float average = static_cast<float>(static_cast<double>(100 * sum / 3) / 100);
      made.averages[sum] = average;
      made.average_digits[sum] = PercentDigits(average);
    }
    return made;
  }();
  return tables;
}

// The whole number a value holds from 0 to `most`, or nothing.
std::optional<std::uint32_t> WholeUpTo(float value, std::uint32_t most) {
  // Written as a negated range test so that NaN, which fails every comparison, is turned away too.
  // It must come before the cast, which is undefined for a value the integer cannot hold.
  if (!(value >= 0 && value <= static_cast<float>(most))) return std::nullopt;
  const auto whole = static_cast<std::uint32_t>(value);
  // A fraction does not survive the round trip: 56.66 becomes 56, which differs, so there is no
  // table entry for it.
  if (static_cast<float>(whole) != value) return std::nullopt;
  return whole;
}

}  // namespace

// Turns NumberText's spelling into one that JSON accepts, which needs a digit before the point: "
// .33" becomes ".33" and then "0.33". The blank has to go first, because the point is looked for
// only at the front.
std::string PercentDigits(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty() && text.front() == '.') text.insert(0, 1, '0');
  return text;
}

// The table only saves work: its entries come from PercentDigits as well, so both branches spell a
// value alike.
void AppendPercentDigits(std::string& out, float percent) {
  if (const std::optional<std::uint32_t> whole = WholeUpTo(percent, kMostPercent)) {
    out += Digits().percents[*whole];
  } else {
    out += PercentDigits(percent);
  }
}

void AppendAverageDigits(std::string& out, const Compatibility& result) {
  const float sum = result.cycles[0].percent + result.cycles[1].percent + result.cycles[2].percent;
  const std::optional<std::uint32_t> whole = WholeUpTo(sum, kMostSum);
  // The sum only picks the entry; its average must also equal the result's exactly. Percentages of
  // 50, 60 and 60 add up to 170, whose entry is 56.66. If the result holds any other float, its
  // own digits are spelled instead.
  if (whole && Digits().averages[*whole] == result.average) {
    out += Digits().average_digits[*whole];
  } else {
    out += PercentDigits(result.average);
  }
}

// Names are read before dates, and the first refusal is the one returned. result_ is set only at
// the end, so after a refusal it still holds what it held before, while names and dates may
// already be the new ones.
MaybeRefusal PairReport::Compare(const PairInput& input) {
  if (MaybeRefusal why = TakeNameOf(0, input.name1)) return why;
  if (MaybeRefusal why = TakeNameOf(1, input.name2)) return why;
  if (MaybeRefusal why = EnterBirthDate(0, input.date1)) return why;
  if (MaybeRefusal why = EnterBirthDate(1, input.date2)) return why;
  result_ = CompareDayCounts(dates_[0].day_number, dates_[1].day_number);
  return std::nullopt;
}

// Printable ASCII is taken as it stands; anything else is converted, and
// checked on the way.
MaybeRefusal PairReport::TakeNameOf(int person, std::string_view utf8) {
  Name& name = names_[person];
  name.given = utf8;
  // In ASCII a byte is a character, so the byte count can be held against the editor's limit
  // directly. A plain name leaves codes untouched, perhaps from an earlier pair, so
  // AppendShownName and AppendJson test plain before they read codes.
  name.plain = IsPlainAscii(utf8) && utf8.size() <= LineEditor::kMaxLength;
  if (name.plain) return std::nullopt;
  Result<std::string> codes = TakeName(person + 1, utf8);
  if (!codes) return codes.refusal();
  name.codes = std::move(*codes);
  return std::nullopt;
}

// The date as the dialog takes it at the prompt of person `person` + 1.
MaybeRefusal PairReport::EnterBirthDate(int person, std::string_view typed) {
  const std::string what = "date of birth " + std::to_string(person + 1);
  // Checked before the date is read, and counted in bytes; a text of exactly kMaxLength still
  // passes.
  if (typed.size() > LineEditor::kMaxLength) {
    return NamedRefusal(what, typed, TooLongForAnAnswer(typed.size()));
  }
  const Result<ScriptDate> date = ReadScriptDate(typed);
  if (!date) return NamedRefusal(what, typed, date.refusal().text);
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
  // The item may still hold the blanks that were typed. The cleaned copies are locals so that they
  // last until ShownTextOfPass has built its string.
  const std::string birth_date1 = RemoveBlanks(dates_[0].item);
  const std::string birth_date2 = RemoveBlanks(dates_[1].item);
  return ShownTextOfPass({names_[0].Codes(), names_[1].Codes(), birth_date1, birth_date2,
                          result_.cycles[0].percent, result_.cycles[1].percent,
                          result_.cycles[2].percent, result_.average});
}

void PairReport::AppendShownName(std::string& out, int person) const {
  const Name& name = names_[person];
  if (name.plain) {
    out += name.given;
    return;
  }
  // Each code is converted by way of uint8_t, since a plain char may be signed and codes above 127
  // would turn negative.
  for (char code : name.codes)
    AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
}

void PairReport::AppendJson(std::string& out) const {
  out += "{\"names\":[";
  for (int person = 0; person < 2; ++person) {
    if (person > 0) out += ',';
    const Name& name = names_[person];
    if (name.plain) {
      AppendJsonString(out, name.given);
    } else {
      // What the printer gets, with the controls a glyph stands for; JSON
      // escapes those.
      std::string utf8;
      AppendPrinterUtf8(utf8, name.codes);
      AppendJsonString(out, utf8);
    }
  }
  out += "],\"dates\":[";
  for (int person = 0; person < 2; ++person) {
    const DateFacts& date = dates_[person];
    out += person > 0 ? ",{\"typed\":" : "{\"typed\":";
    AppendJsonString(out, date.typed);
    out += ',';
    // These follow "typed" inside the same object, hence the comma just before.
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
    // Names and results are paired by index alone, so kCycleNames must keep the order of
    // result_.cycles.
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
  // The average can have a fraction, which AppendFields would cut from 56.66 to 56, so it is
  // written by its own function.
  AppendAverageDigits(out, result_);
  out += '}';
}

// Gives six fields with five tabs between them, added to whatever out already holds.
void PairReport::AppendTabSeparated(std::string& out) const {
  AppendShownName(out, 0);
  out += '\t';
  AppendShownName(out, 1);
  for (const CycleResult& cycle : result_.cycles) {
    out += '\t';
    AppendPercentDigits(out, cycle.percent);
  }
  out += '\t';
  AppendAverageDigits(out, result_);
}

}  // namespace velquora
