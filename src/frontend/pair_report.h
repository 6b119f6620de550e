// One pair of people compared outside the dialog, from two names and two
// typed birth dates, with the dialog's own date reading, calendar and
// calculator, and its results written as the printer's lines, as JSON or
// as a tab-separated line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/driver_state.h"
#include "compat/cycles.h"

namespace velquora {

struct PairInput {
  std::string_view name1, date1, name2, date2;  // names in UTF-8, dates as typed
};

// What was read from one typed birth date.
struct DateFacts {
  std::string_view typed;
  float month = 0;
  float day = 0;
  float year = 0;  // the year counted, 1943 for a typed 43
  float day_number = 0;
};

class PairReport {
 public:
  // Reads and compares the pair. Returns "" when it could, otherwise the
  // reason, naming the name or date at fault and the text given:
  //   date of birth 2 '1/1/1700': The year 1753 is the earliest this system works.
  // The input's texts must outlive the results.
  std::string Compare(const PairInput& input);

  // The printer's lines of a dialog pass for this pair, ended by line feeds
  // and in UTF-8 (control codes left as they are).
  std::string PrinterText();
  // One JSON object of every figure, without a line end.
  void AppendJson(std::string& out);
  // Names, the three percentages and the average, divided by tabs, without
  // a line end.
  void AppendTabSeparated(std::string& out);

 private:
  std::string EnterBirthDate(int person, std::string_view typed, std::string& birth_date);
  void AppendNameUtf8(std::string& out, int person) const;
  const std::string& AverageDigits();

  // The record the dialog would hold after the pass; reused from pair to
  // pair, as the dialog reuses its own.
  DriverState state_;
  std::array<DateFacts, 2> dates_{};
  // The names as given, and whether they are what their codes spell in
  // UTF-8, so that they can be written out as given.
  std::array<std::string_view, 2> names_given_{};
  std::array<bool, 2> names_spelled_same_{};
  Compatibility result_;
  // The digits of each average met so far: a few hundred values at most,
  // each spelled once rather than once a pair.
  std::unordered_map<std::uint32_t, std::string> average_digits_;
};

// The report's digits of a percentage, without the sign position: "71",
// "56.66". A JSON number for every value the calculator gives.
std::string PercentDigits(float value);

}  // namespace velquora
