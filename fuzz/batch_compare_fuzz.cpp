// Batch input through the batch comparer, in every form: divided by tabs
// into tab-separated results and into JSON, and read as CSV into CSV.
//
// The first input byte chooses where the text is cut into chunks; the rest
// is the batch text, a pair a line. The text goes through one comparer
// whole, through two comparers in chunks of whole lines (as the reading
// thread hands them to its workers, each told the lines before), and a line
// at a time; all three must write the same result and error lines. Each
// line that is not blank or a comment gives exactly one of them: a result
// line that is well-formed (six tab-separated fields, names showable; one
// JSON object of every figure, its names the codes as given; a CSV record
// of six fields), or an error line under its own number, showable as
// standard error shows it. A comment begins with # and does not read as a
// pair (four fields whose two dates read), by this target's own division of
// the fields. The skipped count is the number of error lines. The
// tab-separated and JSON results of the same line agree, and agree with the
// input's fields, and each is what the pair compared alone gives; a CSV
// line, its fields divided here by RFC 4180, gives what the same fields
// divided by tabs give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/shown_text.h"
#include "frontend/report/date_entry.h"
#include "frontend/scripting/batch_compare.h"
#include "frontend/scripting/pair_report.h"
#include "fuzz_check.h"
#include "text_checks.h"

namespace velquora::fuzz {
namespace {

constexpr std::string_view kCycleNames[] = {"physical", "emotional", "intellectual"};
constexpr int kCycleLengths[] = {23, 28, 33};

struct Written {
  std::string out, errors;
  std::size_t skipped = 0;
};

// What the comparer reads and writes.
struct Form {
  BatchFormat format;
  bool csv_input = false;
};

// The text's lines, each with its line feed; the last, unended, gets one.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view line : Split(text, '\n'))
    lines.push_back(std::string(line) + '\n');
  if (text.empty() || text.back() == '\n') lines.pop_back();
  return lines;
}

Written Whole(Form form, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line;
  BatchCompare comparer(form.format, form.csv_input);
  Written written;
  comparer.Lines(text, written.out, written.errors);
  written.skipped = comparer.skipped();
  return written;
}

// Chunks of whole lines, ending where the seed's generator says, dealt in
// turn to two comparers.
Written Chunked(Form form, const std::vector<std::string>& lines, std::uint8_t seed) {
  BatchCompare comparers[2] = {BatchCompare(form.format, form.csv_input),
                               BatchCompare(form.format, form.csv_input)};
  Written written;
  std::uint32_t state = seed * 2654435761u + 1;
  std::size_t chunks = 0, lines_before = 0;
  std::string chunk;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    chunk += lines[k];
    state = state * 1664525u + 1013904223u;
    if ((state >> 28) % 3 != 0 && k + 1 < lines.size()) continue;
    BatchCompare& comparer = comparers[chunks++ % 2];
    comparer.ContinueAfter(lines_before);
    comparer.Lines(chunk, written.out, written.errors);
    lines_before = k + 1;
    chunk.clear();
  }
  written.skipped = comparers[0].skipped() + comparers[1].skipped();
  return written;
}

bool IsWhole(std::string_view text, long low, long high) {
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const long value = std::atol(std::string(text).c_str());
  return value >= low && value <= high;
}

// The average of three whole percentages as the report writes it: cut, not
// rounded, to two decimals, without trailing zeros.
std::string AverageText(long sum) {
  const long hundredths = 100 * sum / 3;
  std::string text = std::to_string(hundredths / 100);
  if (const long part = hundredths % 100; part != 0) {
    text += '.';
    text += static_cast<char>('0' + part / 10);
    if (part % 10 != 0) text += static_cast<char>('0' + part % 10);
  }
  return text;
}

long WholeOf(const Json* json) {
  FUZZ_CHECK(json != nullptr && json->Number() != nullptr, "not a number");
  FUZZ_CHECK(IsWhole(json->number_text, 0, 1L << 24), json->number_text);
  return std::atol(json->number_text.c_str());
}

// A tab-separated result: the names shown, three percentages, the average.
void CheckTabSeparated(std::string_view result, const std::vector<std::string_view>& fields) {
  FUZZ_CHECK(IsShowable(result, true), result);
  const std::vector<std::string_view> columns = Split(result, '\t');
  FUZZ_CHECK(columns.size() == 6, result);
  FUZZ_CHECK(columns[0] == ShownName(fields[0]) && columns[1] == ShownName(fields[2]), result);
  long sum = 0;
  for (int k = 2; k < 5; ++k) {
    FUZZ_CHECK(IsWhole(columns[k], 0, 100), result);
    sum += std::atol(std::string(columns[k]).c_str());
  }
  FUZZ_CHECK(columns[5] == AverageText(sum), result);
}

// A JSON result, read as JSON and held against the input and the
// tab-separated result of the same line.
void CheckJson(std::string_view result, const std::vector<std::string_view>& fields,
               std::string_view tab_separated) {
  const std::optional<Json> json = JsonReader(result).ReadWhole();
  FUZZ_CHECK(json && json->AsObject() != nullptr && json->AsObject()->size() == 5, result);
  // Nothing JSON need not escape is left raw for a terminal: DEL neither.
  FUZZ_CHECK(result.find('\x7f') == std::string_view::npos, result);
  const Json* names = (*json)["names"];
  FUZZ_CHECK(names && names->AsArray() && names->AsArray()->size() == 2, result);
  FUZZ_CHECK(
      names->AsArray()->at(0).String() && *names->AsArray()->at(0).String() == JsonName(fields[0]),
      result);
  FUZZ_CHECK(
      names->AsArray()->at(1).String() && *names->AsArray()->at(1).String() == JsonName(fields[2]),
      result);
  const Json* dates = (*json)["dates"];
  FUZZ_CHECK(dates && dates->AsArray() && dates->AsArray()->size() == 2, result);
  long day_numbers[2];
  for (std::size_t person = 0; person < 2; ++person) {
    const Json& date = dates->AsArray()->at(person);
    FUZZ_CHECK(date.AsObject() && date.AsObject()->size() == 5, result);
    FUZZ_CHECK(date["typed"] && date["typed"]->String() &&
                   *date["typed"]->String() == fields[2 * person + 1],
               result);
    const long month = WholeOf(date["month"]), day = WholeOf(date["day"]);
    const long year = WholeOf(date["year"]);
    FUZZ_CHECK(month >= 1 && month <= 12 && day >= 1 && day <= 31, result);
    FUZZ_CHECK(year >= 1753 && year <= 47686, result);
    day_numbers[person] = WholeOf(date["day_number"]);
  }
  const long apart = WholeOf((*json)["days_apart"]);
  FUZZ_CHECK(apart == std::labs(day_numbers[0] - day_numbers[1]), result);
  const Json* cycles = (*json)["cycles"];
  FUZZ_CHECK(cycles && cycles->AsObject() && cycles->AsObject()->size() == 3, result);
  const std::vector<std::string_view> columns = Split(tab_separated, '\t');
  long sum = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const Json* cycle = (*cycles)[std::string(kCycleNames[k])];
    FUZZ_CHECK(cycle && cycle->AsObject() && cycle->AsObject()->size() == 3, result);
    const long length = kCycleLengths[k];
    FUZZ_CHECK(WholeOf((*cycle)["length"]) == length, result);
    const long remainder = WholeOf((*cycle)["remainder"]);
    // The calculator's remainder runs from 1 to the length: a whole number
    // of cycles apart is a whole cycle, not none.
    FUZZ_CHECK(remainder == (apart % length == 0 ? length : apart % length), result);
    const long percent = WholeOf((*cycle)["percent"]);
    FUZZ_CHECK(percent == 100 * std::labs(2 * remainder - length) / length, result);
    FUZZ_CHECK((*cycle)["percent"]->number_text == columns[2 + k], result);
    sum += percent;
  }
  const Json* average = (*json)["average"];
  FUZZ_CHECK(average && average->Number() && average->number_text == AverageText(sum), result);
}

// "line N: WHY" (standard error's one writer adds the program's name),
// showable once that writer has shown it (the text given is quoted in it
// as it came).
void CheckErrorLine(std::string_view error, std::size_t number) {
  const std::string start = "line " + std::to_string(number) + ": ";
  FUZZ_CHECK(error.starts_with(start) && error.size() > start.size() + 1, error);
  const std::string shown = ShownText(error.substr(0, error.size() - 1));
  FUZZ_CHECK(error.back() == '\n' && IsShowable(shown), shown);
}

// The line's result or error is what a pair compared alone gives: the
// batch's short way reads what the general way reads.
template <typename Fields>
void CheckGeneralWay(BatchFormat format, const Fields& fields, std::size_t number,
                     const std::string& out, const std::string& errors) {
  const Result<ComparedPair> pair = ComparePair({fields[0], fields[1], fields[2], fields[3]});
  if (!pair) {
    FUZZ_CHECK(out.empty() &&
                   errors == "line " + std::to_string(number) + ": " + pair.refusal().text + "\n",
               errors);
    return;
  }
  std::string expected;
  switch (format) {
    case BatchFormat::kTabSeparated: AppendPairTabSeparated(expected, *pair); break;
    case BatchFormat::kJsonLines: AppendPairJson(expected, *pair); break;
    case BatchFormat::kCsv: AppendPairCsv(expected, *pair); break;
  }
  FUZZ_CHECK(errors.empty() && out == expected + "\n", out + "\n--\n" + expected);
}

// The fields of a CSV record on one line, as RFC 4180 divides them (a field
// in double quotes may hold commas and doubled quotes); nothing for a line
// that is no record: a quote left open, or text after a closing quote.
std::optional<std::vector<std::string>> CsvFields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t at = 0;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      for (++at;; ++at) {
        if (at >= line.size()) return std::nullopt;
        if (line[at] != '"') {
          field += line[at];
        } else if (at + 1 < line.size() && line[at + 1] == '"') {
          field += line[++at];
        } else {
          ++at;
          break;
        }
      }
      if (at < line.size() && line[at] != ',') return std::nullopt;
    } else {
      while (at < line.size() && line[at] != ',')
        field += line[at++];
    }
    fields.push_back(std::move(field));
    if (at >= line.size()) return fields;
    ++at;
  }
}

// A line's fields, its carriage return gone: divided by tabs, or as CSV.
std::optional<std::vector<std::string>> FieldsOf(std::string_view line, bool csv) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (csv) return CsvFields(line);
  std::vector<std::string> fields;
  for (const std::string_view field : Split(line, '\t'))
    fields.emplace_back(field);
  return fields;
}

// A date as a pair reads it; the dates' reader has targets of its own.
bool DateReads(std::string_view typed) {
  return typed.size() <= 255 && ReadScriptDate(typed);
}

// A line that gives neither a result nor an error: blank (but for its
// carriage return), or a comment, which begins with # and does not read as
// a pair.
bool IsSilent(std::string_view line, bool csv) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) return true;
  if (!line.starts_with('#')) return false;
  const std::optional<std::vector<std::string>> fields = FieldsOf(line, csv);
  return !fields || fields->size() != 4 || !DateReads((*fields)[1]) || !DateReads((*fields)[3]);
}

std::string Joined(const std::vector<std::string>& fields, char divider) {
  std::string text;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) text += divider;
    text += fields[k];
  }
  return text;
}

// A CSV line's result or error against the input's fields: a line that is
// no record of four fields is refused for that; a record gives the result
// (a CSV record of the same six columns) or the error the same fields give
// divided by tabs, where they can be (no tab in a field, nothing that makes
// one form a comment and the other not). `tabs` counts as the CSV comparer.
void CheckCsvLine(std::string_view line, std::size_t number, const std::string& out,
                  const std::string& errors, BatchCompare& tabs) {
  const std::optional<std::vector<std::string>> fields = FieldsOf(line, true);
  if (!fields || fields->size() != 4) {
    FUZZ_CHECK(out.empty() && !errors.empty(), std::string(line));
    FUZZ_CHECK(!fields ? errors.find(": field ") != std::string::npos
                       : errors.find(" expected 4 divided by commas") != std::string::npos,
               errors);
    return;
  }
  CheckGeneralWay(BatchFormat::kCsv, *fields, number, out, errors);
  if (!out.empty()) {
    const std::optional<std::vector<std::string>> columns =
        CsvFields(std::string_view(out.data(), out.size() - 1));
    FUZZ_CHECK(columns && columns->size() == 6, out);
    const std::vector<std::string_view> given((*fields).begin(), (*fields).end());
    CheckTabSeparated(Joined(*columns, '\t'), given);
  }
  const std::string tab_line = Joined(*fields, '\t');
  const bool same_comment_rule = tab_line.starts_with('#') == line.starts_with('#');
  if (std::ranges::any_of(
          *fields,
          [](const std::string& field) { return field.find('\t') != std::string::npos; }) ||
      tab_line.ends_with('\r') || !same_comment_rule) {
    return;
  }
  std::string tab_out, tab_errors;
  tabs.ContinueAfter(number - 1);
  tabs.Line(tab_line, tab_out, tab_errors);
  FUZZ_CHECK(tab_errors == errors, tab_errors + "--\n" + errors);
  if (!tab_out.empty()) {
    const std::optional<std::vector<std::string>> columns =
        CsvFields(std::string_view(out.data(), out.size() - 1));
    FUZZ_CHECK(columns && Joined(*columns, '\t') + "\n" == tab_out, tab_out + "--\n" + out);
  }
}

// One line at a time: each line's result or error, checked, in order.
// `results` holds the tab-separated results, which the JSON ones are held
// against.
Written OneByOne(Form form, const std::vector<std::string>& lines,
                 std::vector<std::string>& results) {
  BatchCompare comparer(form.format, form.csv_input);
  BatchCompare tabs(BatchFormat::kTabSeparated);
  Written written;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string out, errors;
    const std::string_view line(lines[k].data(), lines[k].size() - 1);
    if (line.size() > BatchCompare::kMaxLineBytes) {
      comparer.ContinueAfter(k + 1);
      errors = "line " + std::to_string(k + 1) + ": longer than " +
               std::to_string(BatchCompare::kMaxLineBytes) + " bytes\n";
      ++written.skipped;
      written.errors += errors;
      continue;
    }
    comparer.Line(line, out, errors);
    const bool silent = IsSilent(line, form.csv_input);
    FUZZ_CHECK(silent ? out.empty() && errors.empty() : out.empty() != errors.empty(), lines[k]);
    if (!errors.empty()) {
      FUZZ_CHECK(errors.find('\n') == errors.size() - 1, errors);
      CheckErrorLine(errors, k + 1);
    }
    if (!out.empty()) FUZZ_CHECK(out.find('\n') == out.size() - 1, out);
    if (form.csv_input) {
      if (!silent) CheckCsvLine(line, k + 1, out, errors, tabs);
    } else {
      std::string_view fields_text = line;
      if (fields_text.ends_with('\r')) fields_text.remove_suffix(1);
      const std::vector<std::string_view> fields = Split(fields_text, '\t');
      if (!silent && fields.size() == 4) CheckGeneralWay(form.format, fields, k + 1, out, errors);
      if (!out.empty()) {
        FUZZ_CHECK(fields.size() == 4, lines[k]);
        const std::string_view result(out.data(), out.size() - 1);
        if (form.format == BatchFormat::kTabSeparated) {
          CheckTabSeparated(result, fields);
          results[k] = result;
        } else {
          CheckJson(result, fields, results[k]);
        }
      }
    }
    written.out += out;
    written.errors += errors;
  }
  written.skipped += comparer.skipped();
  return written;
}

void CheckSame(const Written& a, const Written& b, std::string_view what) {
  FUZZ_CHECK(a.out == b.out, std::string(what) + " results differ:\n" + a.out + "\n--\n" + b.out);
  FUZZ_CHECK(a.errors == b.errors,
             std::string(what) + " errors differ:\n" + a.errors + "\n--\n" + b.errors);
  FUZZ_CHECK(a.skipped == b.skipped, what);
}

std::size_t LineCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    count += c == '\n';
  return count;
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = LinesOf(text);
  std::vector<std::string> tab_separated(lines.size());
  std::string tsv_errors;
  for (const Form form : {Form{BatchFormat::kTabSeparated}, Form{BatchFormat::kJsonLines},
                          Form{BatchFormat::kCsv, true}}) {
    const Written single = OneByOne(form, lines, tab_separated);
    FUZZ_CHECK(single.skipped == LineCount(single.errors), single.errors);
    CheckSame(Whole(form, lines), single, "whole and one by one:");
    CheckSame(Chunked(form, lines, data[0]), single, "chunked and one by one:");
    // A line is refused for what it holds, whatever the output's format.
    if (form.format == BatchFormat::kTabSeparated) {
      tsv_errors = single.errors;
    } else if (form.format == BatchFormat::kJsonLines) {
      FUZZ_CHECK(single.errors == tsv_errors, single.errors);
    }
  }
  return 0;
}
