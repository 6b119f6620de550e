#include "frontend/scripting/batch_compare.h"

#include <algorithm>
#include <array>

#include "frontend/console/input_item.h"
#include "frontend/report/date_entry.h"

namespace velquora {
namespace {

constexpr std::size_t kFields = 4;
constexpr std::size_t kTabs = kFields - 1;

// Where a line's first tabs stand, and how many it has in all.
struct Tabs {
  std::array<std::size_t, kTabs> at{};
  std::size_t count = 0;
  void Note(std::size_t position) {
    if (count < kTabs) at[count] = position;
    ++count;
  }
};

std::string FieldCountError(std::size_t fields) {
  return std::to_string(fields) + (fields == 1 ? " field" : " fields") +
         ", expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2";
}

// The fields of a CSV record (RFC 4180) on one line: divided by commas, a
// field in double quotes may hold commas, and quotes doubled. A field that
// needs a copy (a doubled quote) is unquoted into `copies`.
Result<std::size_t> SplitCsv(std::string_view line, std::array<std::string_view, kFields>& fields,
                             std::array<std::string, kFields>& copies) {
  std::size_t count = 0;
  for (std::size_t at = 0;;) {
    std::string_view field;
    if (at < line.size() && line[at] == '"') {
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
      if (doubled && count < kFields) {
        std::string& copy = copies[count];
        copy.clear();
        for (std::size_t k = 0; k < field.size(); ++k) {
          copy += field[k];
          if (field[k] == '"') ++k;  // the second of the pair
        }
        field = copy;
      }
      at = close + 1;
      if (at < line.size() && line[at] != ',') {
        return Refusal{"field " + std::to_string(count + 1) + ": text after its closing quote"};
      }
    } else {
      const std::size_t comma = std::min(line.find(',', at), line.size());
      field = line.substr(at, comma - at);
      at = comma;
    }
    if (count < kFields) fields[count] = field;
    ++count;
    if (at >= line.size()) return count;
    ++at;  // the comma
  }
}

// A date as the pair would read it.
bool DateReads(std::string_view typed) {
  return typed.size() <= kMaxAnswerLength && ReadScriptDate(typed);
}

// Whether a line, its carriage return gone, is a comment: one that begins
// with # and does not read as a pair, four fields whose two dates read. A
// name may begin with # ("#1 fan", which CSV writers leave unquoted), and
// such a pair must never be passed over in silence; a heading such as
// "# NAME1<tab>DATE1<tab>NAME2<tab>DATE2" has no dates to read.
bool IsComment(std::string_view line, bool csv_input) {
  if (line.empty() || line.front() != '#') return false;
  std::array<std::string_view, kFields> fields;
  std::size_t count = 0;
  std::array<std::string, kFields> copies;
  if (csv_input) {
    const Result<std::size_t> split = SplitCsv(line, fields, copies);
    if (!split) return true;
    count = *split;
  } else {
    for (std::size_t start = 0;; ++count) {
      const std::size_t tab = line.find('\t', start);
      if (count < kFields) fields[count] = line.substr(start, tab - start);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    ++count;
  }
  return count != kFields || !DateReads(fields[1]) || !DateReads(fields[3]);
}

}  // namespace

bool PassedOver(std::string_view line, bool csv_input) {
  // Too long to be read, it is refused whatever it begins with.
  if (line.size() > BatchCompare::kMaxLineBytes) return false;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line.empty() || IsComment(line, csv_input);
}

std::string BatchHeader(BatchFormat format) {
  if (format == BatchFormat::kJsonLines) return {};
  std::string header = "name1,name2,physical,emotional,intellectual,average\n";
  if (format == BatchFormat::kTabSeparated) std::replace(header.begin(), header.end(), ',', '\t');
  return header;
}

void AppendSkippedLine(std::string& errors, std::string_view source, std::size_t line,
                       std::string_view why) {
  AppendLinePlace(errors, source, line);
  errors += ": ";
  errors += why;
  errors += '\n';
}

void BatchCompare::Line(std::string_view line, std::string& out, std::string& errors) {
  std::vector<SkippedLine> skipped;
  OneLine(line, out, skipped);
  Report(skipped, errors);
}

void BatchCompare::OneLine(std::string_view line, std::string& out,
                           std::vector<SkippedLine>& skipped) {
  ++line_number_;
  if (csv_input_) return CompareCsv(line, out, skipped);
  Tabs tabs;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\t') tabs.Note(k);
  }
  Compare(line, tabs.at, tabs.count, out, skipped);
}

void BatchCompare::Compare(std::string_view line, const std::array<std::size_t, 3>& tabs,
                           std::size_t tab_count, std::string& out,
                           std::vector<SkippedLine>& skipped) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || IsComment(line, false)) return;
  // A carriage return ending the line is not part of its last field, but a
  // tab cannot follow it, so the tabs found stand.
  if (tab_count != kTabs) {
    Skip(FieldCountError(tab_count + 1), out, skipped);
    // Commas and no tab: most likely CSV, read without --csv.
    if (tab_count == 0 && !notes_.comma_hint_skip && line.find(',') != std::string_view::npos)
      notes_.comma_hint_skip = skipped.size() - 1;
    return;
  }
  const PairInput pair{line.substr(0, tabs[0]), line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1),
                       line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), line.substr(tabs[2] + 1)};
  CompareLine(pair, out, skipped);
}

void BatchCompare::CompareCsv(std::string_view line, std::string& out,
                              std::vector<SkippedLine>& skipped) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || IsComment(line, true)) return;
  std::array<std::string_view, kFields> fields;
  const Result<std::size_t> count = SplitCsv(line, fields, unquoted_);
  if (!count) return Skip(count.refusal().text, out, skipped);
  if (*count != kFields) {
    return Skip(std::to_string(*count) + (*count == 1 ? " field" : " fields") +
                    ", expected 4 divided by commas: NAME1, DATE1, NAME2, DATE2",
                out, skipped);
  }
  CompareLine({fields[0], fields[1], fields[2], fields[3]}, out, skipped);
}

void BatchCompare::CompareLine(const PairInput& input, std::string& out,
                               std::vector<SkippedLine>& skipped) {
  const Result<ComparedPair> pair = ComparePair(input);
  if (!pair) return Skip(pair.refusal().text, out, skipped);
  // Most pairs need no note: the test of both dates stands here, inline.
  if (NoteKindsOf(pair->dates[0].numbers) != 0 || NoteKindsOf(pair->dates[1].numbers) != 0)
    NoteDates(input, *pair, skipped.size(), out.size());
  switch (format_) {
    case BatchFormat::kJsonLines: AppendPairJson(out, *pair); break;
    case BatchFormat::kCsv: AppendPairCsv(out, *pair); break;
    case BatchFormat::kTabSeparated: AppendPairTabSeparated(out, *pair); break;
  }
  out += '\n';
}

void AppendChunkErrors(std::string& errors, std::string_view source, std::size_t lines_before,
                       std::span<const SkippedLine> skipped, const ChunkNotes& chunk_notes,
                       BatchNotes& notes) {
  std::vector<std::size_t> starts;
  starts.reserve(skipped.size() + 1);
  for (const SkippedLine& line : skipped) {
    starts.push_back(errors.size());
    AppendSkippedLine(errors, source, lines_before + line.line, line.why);
  }
  starts.push_back(errors.size());
  notes.Place(chunk_notes, source, lines_before, starts, errors);
}

void BatchCompare::Lines(std::string_view lines, std::string& out, std::string& errors) {
  std::vector<SkippedLine> skipped;
  Lines(lines, out, skipped);
  Report(skipped, errors);
}

void BatchCompare::Lines(std::string_view lines, std::string& out,
                         std::vector<SkippedLine>& skipped) {
  // Room for a result line a pair, most of it at once.
  out.reserve(out.size() + lines.size() + lines.size() / 2);
  if (csv_input_) {
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
      const std::string_view line = lines.substr(start, end - start);
      if (line.size() <= kMaxLineBytes) {
        OneLine(line, out, skipped);
      } else {
        ++line_number_;
        Skip("longer than " + std::to_string(kMaxLineBytes) + " bytes", out, skipped);
      }
    }
    return;
  }
  // One pass over each line for its tabs and its end.
  std::size_t start = 0;
  Tabs tabs;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const char c = lines[k];
    if (c == '\t') {
      tabs.Note(k - start);
    } else if (c == '\n') {
      const std::string_view line = lines.substr(start, k - start);
      ++line_number_;
      if (line.size() <= kMaxLineBytes) {
        Compare(line, tabs.at, tabs.count, out, skipped);
      } else {
        Skip("longer than " + std::to_string(kMaxLineBytes) + " bytes", out, skipped);
      }
      start = k + 1;
      tabs = {};
    }
  }
}

void BatchCompare::Skip(std::string_view why, const std::string& out,
                        std::vector<SkippedLine>& skipped) {
  ++skipped_;
  skipped.push_back({line_number_, out.size(), std::string(why)});
}

void BatchCompare::Report(const std::vector<SkippedLine>& skipped, std::string& errors) const {
  for (const SkippedLine& line : skipped)
    AppendSkippedLine(errors, source_, line.line, line.why);
}

void BatchCompare::NoteDates(const PairInput& input, const ComparedPair& pair,
                             std::size_t skipped_before, std::size_t results_before) {
  for (std::size_t k = 0; k < pair.dates.size(); ++k) {
    const DateNoteKinds kinds = NoteKindsOf(pair.dates[k].numbers);
    if (kinds == 0) continue;
    const DateNoteKinds first = notes_.Count(kinds);
    if (first == 0) continue;
    notes_.firsts.push_back({skipped_before, results_before, line_number_,
                             k == 0 ? "date of birth 1" : "date of birth 2",
                             std::string(k == 0 ? input.date1 : input.date2), pair.dates[k].numbers,
                             first});
  }
}

}  // namespace velquora
