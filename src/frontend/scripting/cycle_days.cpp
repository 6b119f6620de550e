#include "frontend/scripting/cycle_days.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

#include "common/number_text.h"
#include "compat/cycles.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

constexpr std::size_t kCycles = kCycleLengths.size();
constexpr std::size_t kLongestCycle = 33;
static_assert(kCycleLengths.back() == kLongestCycle);

// Each cycle's value by the whole days into it: 100 sin(2 pi days / length)
// rounded, halves away from zero, made once with the very expression a day
// would take, for every remainder a day can have.
using CycleValues = std::array<std::array<int, kLongestCycle>, kCycles>;

const CycleValues& Values() {
  static const CycleValues values = [] {
    CycleValues table{};
    for (std::size_t k = 0; k < kCycles; ++k) {
      const auto length = static_cast<std::int64_t>(kCycleLengths[k]);
      for (std::int64_t into = 0; into < length; ++into) {
        const double value = 100 * std::sin(2 * std::numbers::pi * static_cast<double>(into) /
                                            static_cast<double>(length));
        table[k][static_cast<std::size_t>(into)] = static_cast<int>(std::round(value));
      }
    }
    return table;
  }();
  return values;
}

// A value from -100 to 100, by the value plus 100.
constexpr std::size_t kValues = 201;
constexpr std::array<TextPiece<8>, kValues> kValueDigits = [] {
  std::array<TextPiece<8>, kValues> table{};
  for (int value = -100; value <= 100; ++value) {
    const int index = value + 100;
    TextPiece<8>& piece = table[static_cast<std::size_t>(index)];
    if (value < 0) piece.Add('-');
    piece.AddWhole(static_cast<std::uint32_t>(value < 0 ? -value : value));
  }
  return table;
}();

char* PutValue(char* out, int value) {
  const int index = value + 100;
  return Put(out, kValueDigits[static_cast<std::size_t>(index)]);
}

// The critical cycles' names, by the bits of those critical (physical
// first, as bit 0): divided by commas for text, quoted as CSV quotes a
// field with a comma, and as a JSON array.
enum class CriticalForm { kText, kCsv, kJson };
constexpr std::size_t kCriticalSets = std::size_t{1} << kCycles;
using CriticalPiece = TextPiece<48>;

constexpr std::array<CriticalPiece, kCriticalSets> CriticalNames(CriticalForm form) {
  std::array<CriticalPiece, kCriticalSets> table{};
  for (std::size_t set = 0; set < kCriticalSets; ++set) {
    CriticalPiece& piece = table[set];
    const bool quoted = form == CriticalForm::kCsv && (set & (set - 1)) != 0;
    if (form == CriticalForm::kJson) piece.Add("[");
    if (quoted) piece.Add("\"");
    bool first = true;
    for (std::size_t k = 0; k < kCycles; ++k) {
      if ((set >> k & 1) == 0) continue;
      if (!first) piece.Add(",");
      first = false;
      if (form == CriticalForm::kJson) piece.Add("\"");
      piece.Add(kCycleNames[k]);
      if (form == CriticalForm::kJson) piece.Add("\"");
    }
    if (quoted) piece.Add("\"");
    if (form == CriticalForm::kJson) piece.Add("]");
  }
  return table;
}

constexpr auto kCriticalText = CriticalNames(CriticalForm::kText);
constexpr auto kCriticalCsv = CriticalNames(CriticalForm::kCsv);
constexpr auto kCriticalJson = CriticalNames(CriticalForm::kJson);

std::size_t CriticalSet(const CycleDay& day) {
  std::size_t set = 0;
  for (std::size_t k = 0; k < kCycles; ++k)
    set |= std::size_t{day.critical[k]} << k;
  return set;
}

// Each cycle's JSON member before its value: ,"physical":
constexpr std::array<TextPiece<24>, kCycles> kJsonMembers = [] {
  std::array<TextPiece<24>, kCycles> table{};
  for (std::size_t k = 0; k < kCycles; ++k) {
    table[k].Add(",\"");
    table[k].Add(kCycleNames[k]);
    table[k].Add("\":");
  }
  return table;
}();

char* WriteJson(char* out, const CycleDay& day, const CivilDate& date) {
  out = Put(out, "{\"date\":\"");
  out = WriteIsoDate(out, date);
  out = Put(out, "\",\"days_alive\":");
  out = WriteWhole(out, static_cast<std::uint32_t>(day.days_alive));
  for (std::size_t k = 0; k < kCycles; ++k) {
    out = Put(out, kJsonMembers[k]);
    out = PutValue(out, day.percents[k]);
  }
  out = Put(out, ",\"critical\":");
  out = Put(out, kCriticalJson[CriticalSet(day)]);
  *out++ = '}';
  return out;
}

}  // namespace

CycleDay CycleDayOf(std::int64_t birth, std::int64_t day_number) {
  CycleDay day;
  day.day_number = day_number;
  day.days_alive = day_number - birth;
  const CycleValues& values = Values();
  for (std::size_t k = 0; k < kCycles; ++k) {
    const auto length = static_cast<std::int64_t>(kCycleLengths[k]);
    // Whole days: the remainder is exact, so the value does not drift with age.
    const std::int64_t into = day.days_alive % length;
    day.percents[k] = values[k][static_cast<std::size_t>(into)];
    // The curve is 0 at the start of a cycle and at its middle; in an odd
    // cycle the middle falls within the day floor(length / 2).
    day.critical[k] = into == 0 || into == length / 2;
  }
  return day;
}

char* WriteCycleDay(char* out, const CycleDay& day, const CivilDate& date, CyclesFormat format) {
  if (format == CyclesFormat::kJsonLines) return WriteJson(out, day, date);
  const char divider = format == CyclesFormat::kCsv ? ',' : '\t';
  out = WriteIsoDate(out, date);
  *out++ = divider;
  out = WriteWhole(out, static_cast<std::uint32_t>(day.days_alive));
  for (const int percent : day.percents) {
    *out++ = divider;
    out = PutValue(out, percent);
  }
  *out++ = divider;
  const std::size_t set = CriticalSet(day);
  return Put(out, format == CyclesFormat::kCsv ? kCriticalCsv[set] : kCriticalText[set]);
}

void AppendCycleDay(std::string& out, const CycleDay& day, CyclesFormat format) {
  char line[kMostCycleDayBytes];
  out.append(line, WriteCycleDay(line, day, CivilDateOf(day.day_number), format));
}

std::string IsoDate(std::int64_t day_number) {
  std::string text;
  AppendIsoDate(text, CivilDateOf(day_number));
  return text;
}

}  // namespace velquora
