/*
 * Decides which lines of text hold a record and cuts a record into its fields. RecordOfLine drops
 * the carriage return and asks IsCommentLine, which puts a line beginning with # through a trial
 * split and date reading before it is passed over. Both splitters count every field but store only
 * as many as the caller's span holds, so a record that is too long shows in the count. The
 * remaining functions build the words for lines that are refused.
 */
#include "frontend/scripting/record_line.h"

#include <algorithm>
#include <array>

#include "common/byte_block.h"
#include "frontend/console/input_item.h"
#include "frontend/report/date_entry.h"

namespace velquora {
namespace {

// The most people a record holds (compare's pair).
constexpr std::size_t kMostPeople = 2;

bool DateReads(std::string_view typed) {
  return typed.size() <= kMaxAnswerLength && ReadScriptDate(typed);
}

// Whether a line reads as a record of `shape`: its fields counted right
// and every date among them read.
bool ReadsAsRecord(std::string_view line, RecordShape shape) {
  // The clamp below keeps the spans inside these arrays: one person wants 2 fields, two want 4.
  std::array<std::string_view, 2 * kMostPeople> fields;
  // Unquoted fields are views into these strings, so they have to live until the dates are read.
  std::array<std::string, 2 * kMostPeople> copies;
  const std::size_t wanted = 2 * std::min(shape.people, kMostPeople);
  std::size_t count = 0;
  if (shape.csv) {
    const Result<std::size_t> split =
        SplitCsvFields(line, std::span(fields).first(wanted), std::span(copies).first(wanted));
    if (!split) return false;
    count = *split;
  } else {
    count = SplitTabFields(line, std::span(fields).first(wanted));
  }
  // The count covers fields that were not stored too, so equality also means that each entry read
  // below was filled.
  if (count != wanted) return false;
  // Names and dates alternate, so the dates stand at odd places: 1, and 3 for a pair.
  for (std::size_t date = 1; date < wanted; date += 2) {
    if (!DateReads(fields[date])) return false;
  }
  return true;
}

}  // namespace

// An empty line gives one empty field, and a tab at the end gives an empty last one: "a<tab>"
// counts 2.
std::size_t SplitTabFields(std::string_view line, std::span<std::string_view> fields) {
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t tab = line.find('\t', start);
    // After the last tab `tab` is npos and the length is huge, which substr cuts to the rest of
    // the line.
    if (count < fields.size()) fields[count] = line.substr(start, tab - start);
    if (tab == std::string_view::npos) return count + 1;
    start = tab + 1;
  }
}

bool IsCommentLine(std::string_view line, RecordShape shape) {
  return !line.empty() && line.front() == '#' && !ReadsAsRecord(line, shape);
}

std::optional<std::string_view> RecordOfLine(std::string_view line, RecordShape shape) {
  // This comes before the comment test, where the carriage return would otherwise count as part of
  // the last date.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || IsCommentLine(line, shape)) return std::nullopt;
  return line;
}

Result<std::size_t> SplitCsvFields(std::string_view line, std::span<std::string_view> fields,
                                   std::span<std::string> copies) {
  std::size_t count = 0;
  for (std::size_t at = 0;;) {
    std::string_view field;
    if (at < line.size() && line[at] == '"') {
      // Looks for the first quote that is not doubled. In "a""b" with its outer quotes, the quote
      // at 2 has another at 3, so the search goes on from 4 and ends at 5.
      std::size_t close = at + 1;
      bool doubled = false;
      for (;; close += 2) {
        close = line.find('"', close);
        if (close == std::string_view::npos) {
          return Refusal{"field " + std::to_string(count + 1) +
                         ": a quoted field does not end on its line"};
        }
        if (close + 1 >= line.size() || line[close + 1] != '"') break;
        doubled = true;
      }
      field = line.substr(at + 1, close - at - 1);
      // A field past the end of `copies` keeps its quotes doubled; it still counts.
      if (doubled && count < copies.size()) {
        std::string& copy = copies[count];
        copy.clear();
        for (std::size_t k = 0; k < field.size(); ++k) {
          copy += field[k];
          if (field[k] == '"') ++k;  // the second of the pair
        }
        // The size is taken before the padding, and the view made after it, as append may move the
        // string's memory.
        const std::size_t size = copy.size();
        copy.append(kBlockBytes, '\0');
        field = std::string_view(copy.data(), size);
      }
      at = close + 1;
      if (at < line.size() && line[at] != ',') {
        return Refusal{"field " + std::to_string(count + 1) + ": text after its closing quote"};
      }
    } else {
      // A quote inside a field that does not begin with one is kept as an ordinary character.
      const std::size_t comma = std::min(line.find(',', at), line.size());
      field = line.substr(at, comma - at);
      at = comma;
    }
    if (count < fields.size()) fields[count] = field;
    ++count;
    // A comma at the end of the line does not stop here: the next pass stores an empty field, so
    // "a," counts 2.
    if (at >= line.size()) return count;
    ++at;  // the comma
  }
}

std::string FieldCountError(std::size_t count, std::span<const std::string_view> names, bool csv) {
  std::string text = std::to_string(count) + (count == 1 ? " field" : " fields") + ", expected " +
                     std::to_string(names.size()) +
                     (csv ? " divided by commas: " : " divided by tabs: ");
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) text += ", ";
    text += names[k];
  }
  return text;
}

std::string OverlongLineError(std::size_t most) {
  return "longer than " + std::to_string(most) + " bytes";
}

void AppendLinePlace(std::string& out, std::string_view source, std::size_t line) {
  if (source.empty()) {
    out += "line ";
  } else {
    out += source;
    out += ':';
  }
  out += std::to_string(line);
}

void AppendSkippedLine(std::string& errors, std::string_view source, std::size_t line,
                       std::string_view why) {
  AppendLinePlace(errors, source, line);
  errors += ": ";
  errors += why;
  errors += '\n';
}

}  // namespace velquora
