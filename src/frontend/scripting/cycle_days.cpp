#include "frontend/scripting/cycle_days.h"

#include <cmath>
#include <numbers>

#include "compat/cycles.h"
#include "dates/civil.h"
#include "frontend/scripting/script_text.h"

namespace velquora {
namespace {

// The critical cycles' names divided by commas.
std::string CriticalNames(const CycleDay& day) {
  std::string names;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    if (!day.critical[k]) continue;
    if (!names.empty()) names += ',';
    names += kCycleNames[k];
  }
  return names;
}

void AppendJson(std::string& out, const CycleDay& day) {
  out += "{\"date\":\"";
  out += IsoDate(day.day_number);
  out += "\",\"days_alive\":";
  out += std::to_string(day.days_alive);
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    out += ",\"";
    out += kCycleNames[k];
    out += "\":";
    out += std::to_string(day.percents[k]);
  }
  out += ",\"critical\":[";
  bool first = true;
  for (std::size_t k = 0; k < kCycleNames.size(); ++k) {
    if (!day.critical[k]) continue;
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, kCycleNames[k]);
  }
  out += "]}";
}

}  // namespace

CycleDay CycleDayOf(std::int64_t birth, std::int64_t day_number) {
  CycleDay day;
  day.day_number = day_number;
  day.days_alive = day_number - birth;
  for (std::size_t k = 0; k < kCycleLengths.size(); ++k) {
    const auto length = static_cast<std::int64_t>(kCycleLengths[k]);
    const std::int64_t into = day.days_alive % length;
    // Whole days: the remainder is exact, so the value does not drift with age.
    const double value = 100 * std::sin(2 * std::numbers::pi * static_cast<double>(into) /
                                        static_cast<double>(length));
    day.percents[k] = static_cast<int>(std::round(value));  // halves away from zero
    // The curve is 0 at the start of a cycle and at its middle; in an odd
    // cycle the middle falls within the day floor(length / 2).
    day.critical[k] = into == 0 || into == length / 2;
  }
  return day;
}

void AppendCycleDay(std::string& out, const CycleDay& day, CyclesFormat format) {
  if (format == CyclesFormat::kJsonLines) return AppendJson(out, day);
  const char divider = format == CyclesFormat::kCsv ? ',' : '\t';
  out += IsoDate(day.day_number);
  out += divider;
  out += std::to_string(day.days_alive);
  for (const int percent : day.percents) {
    out += divider;
    out += std::to_string(percent);
  }
  out += divider;
  if (format == CyclesFormat::kCsv) {
    AppendCsvField(out, CriticalNames(day));
  } else {
    out += CriticalNames(day);
  }
}

std::string IsoDate(std::int64_t day_number) {
  std::string text;
  AppendIsoDate(text, CivilDateOf(day_number));
  return text;
}

}  // namespace velquora
