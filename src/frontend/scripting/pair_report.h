// One pair of people compared outside the dialog, from two names and two
// typed birth dates, with the dialog's own date reading, calendar and
// calculator, and its results written as the printer's lines, as JSON or
// as a tab-separated line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "compat/cycles.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/script_text.h"

namespace velquora {

struct PairInput {
  std::string_view name1, date1, name2, date2;  // names in UTF-8, dates as typed
};

// What was read from one typed birth date.
struct DateFacts {
  std::string_view typed;
  std::string_view item;  // the date the dialog would keep: quotes and surrounding blanks gone
  float month = 0;
  float day = 0;
  float year = 0;  // the year counted, 1943 for a typed 43
  float day_number = 0;
};

class PairReport {
 public:
  // Reads and compares the pair, or says why it cannot, naming the name or
  // date at fault and the text given:
  //   date of birth 2 '1/1/1700': The year 1753 is the earliest this system works.
  // The input's texts must outlive the results.
  MaybeRefusal Compare(const PairInput& input);

  // The printer's lines of a dialog pass for this pair, ended by line feeds,
  // in UTF-8, every code as the glyph the screen shows for it.
  std::string PrinterText() const;
  // One JSON object of every figure, without a line end.
  void AppendJson(std::string& out) const;
  // Names, the three percentages and the average, divided by tabs, without
  // a line end.
  void AppendTabSeparated(std::string& out) const;
  // The same as a CSV record (RFC 4180): the names quoted where they must be.
  void AppendCsv(std::string& out) const;

 private:
  // A name as given, and what keeps it from being written out as given.
  struct Name {
    std::string_view given;
    NameTraits traits;
  };

  MaybeRefusal TakeNameOf(int person, std::string_view utf8);
  MaybeRefusal EnterBirthDate(int person, std::string_view typed);
  // The name as standard output shows it: every code as its glyph.
  void AppendShownName(std::string& out, int person) const;

  std::array<Name, 2> names_{};
  std::array<DateFacts, 2> dates_{};
  Compatibility result_;
};

// The report's digits of a percentage, without the sign position: "71",
// "56.66". A JSON number for every value the calculator gives.
std::string PercentDigits(float value);

// The same, appended, from small tables where the value is one the
// calculator gives: a whole percentage, the average of three.
void AppendPercentDigits(std::string& out, float percent);
void AppendAverageDigits(std::string& out, const Compatibility& result);

// The table's digits of the average of three whole percentages summing to
// `sum` (0 to 300), which must be PercentDigits of that average.
std::string_view AverageDigitsOfSum(std::uint32_t sum);

}  // namespace velquora
