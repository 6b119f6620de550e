// One pair of people compared outside the dialog, from two names and two
// typed birth dates, with the dialog's own date reading, calendar and
// calculator, and its results written as the printer's lines, as JSON or
// as a tab-separated line.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "compat/cycles.h"
#include "dates/day_number.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/script_text.h"

namespace velquora {

struct PairInput {
  std::string_view name1, date1, name2, date2;  // names in UTF-8, dates as typed
};

// A pair read and compared: the texts as given (views into the input it was
// compared from, which it must not outlive), what keeps each name from
// being written out as given, each date as read and counted, and the
// calculator's results.
struct ComparedPair {
  PairInput given;
  std::array<NameTraits, 2> names{};
  std::array<CountedDate, 2> dates{};
  Compatibility result;
};

// Reads and compares the pair, or says why it cannot, naming the name or
// date at fault and the text given:
//   date of birth 2 '1/1/1700': The year 1753 is the earliest this system works.
Result<ComparedPair> ComparePair(const PairInput& input);

// A compared pair in whole numbers, which every number of a pair compared
// is: the texts as given, each name's traits, each date's numbers and
// count, and the calculator's figures. What the writers write from.
struct WholePair {
  PairInput given;
  std::array<NameTraits, 2> names{};
  std::array<WholeCountedDate, 2> dates{};
  WholeCycles cycles;
};

// The pair in whole numbers, as ComparePair would compare it, when it is
// one of the common pairs that take the short way: each date read by the
// checker's one pass and in the counted years, and each name checked.
// Nothing for any other pair, which ComparePair decides: the same figures,
// or its refusal. Each of the four texts must be padded: its memory goes
// on for kBlockBytes (common/byte_block.h) past its end, as the lines of a
// batch read in place have it, so that dates and names are read a block at
// a time.
std::optional<WholePair> CompareCommonPair(const PairInput& padded);

// A pair ComparePair compared, in whole numbers.
WholePair WholePairOf(const ComparedPair& pair);

// The printer's lines of a dialog pass for the pair, ended by line feeds, in
// UTF-8, every code as the glyph the screen shows for it.
std::string PairPrinterText(const ComparedPair& pair);
// One JSON object of every figure, without a line end.
void AppendPairJson(std::string& out, const ComparedPair& pair);
// Names, the three percentages and the average, divided by tabs, without a
// line end.
void AppendPairTabSeparated(std::string& out, const ComparedPair& pair);
// The same as a CSV record (RFC 4180): the names quoted where they must be.
void AppendPairCsv(std::string& out, const ComparedPair& pair);

// The same three, written into a buffer of kMostPairLineBytes, the pair's
// texts padded as CompareCommonPair says; each returns the end of what it
// wrote. Four texts of an answer's length at most, each byte six at most
// once escaped, and the figures, with room to spare for pieces copied
// whole.
inline constexpr std::size_t kMostPairLineBytes = 8192;
char* WritePairJson(char* out, const WholePair& pair);
char* WritePairTabSeparated(char* out, const WholePair& pair);
char* WritePairCsv(char* out, const WholePair& pair);

// The report's digits of a percentage, without the sign position: "71",
// "56.66". A JSON number for every value the calculator gives.
std::string PercentDigits(float value);

// The same, appended, from small tables where the value is one the
// calculator gives: a whole percentage, the average of three.
void AppendPercentDigits(std::string& out, float percent);
void AppendAverageDigits(std::string& out, const Compatibility& result);

}  // namespace velquora
