#include "frontend/scripting/batch_compare.h"

#include <algorithm>
#include <array>

#include "frontend/scripting/record_line.h"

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

// The fields of a pair's line, as a refusal names them.
constexpr std::string_view kPairFields[kFields] = {"NAME1", "DATE1", "NAME2", "DATE2"};

}  // namespace

void AppendBatchResult(std::string& out, BatchFormat format, const ComparedPair& pair) {
  switch (format) {
    case BatchFormat::kJsonLines: AppendPairJson(out, pair); break;
    case BatchFormat::kCsv: AppendPairCsv(out, pair); break;
    case BatchFormat::kTabSeparated: AppendPairTabSeparated(out, pair); break;
  }
  out += '\n';
}

std::string BatchHeader(BatchFormat format) {
  if (format == BatchFormat::kJsonLines) return {};
  std::string header = "name1,name2,physical,emotional,intellectual,average\n";
  if (format == BatchFormat::kTabSeparated) std::replace(header.begin(), header.end(), ',', '\t');
  return header;
}

void BatchCompare::Line(std::string_view line, std::string& out, std::string& errors) {
  ++line_number_;
  if (csv_input_) return CompareCsv(line, out, errors);
  Tabs tabs;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\t') tabs.Note(k);
  }
  Compare(line, tabs.at, tabs.count, out, errors);
}

void BatchCompare::Compare(std::string_view line, const std::array<std::size_t, 3>& tabs,
                           std::size_t tab_count, std::string& out, std::string& errors) {
  // A carriage return ending the line is not part of its last field, but a
  // tab cannot follow it, so the tabs found stand.
  const std::optional<std::string_view> record = RecordOfLine(line);
  if (!record) return;
  line = *record;
  if (tab_count != kTabs) return Skip(FieldCountError(tab_count + 1, kPairFields, false), errors);
  const PairInput pair{line.substr(0, tabs[0]), line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1),
                       line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), line.substr(tabs[2] + 1)};
  CompareLine(pair, out, errors);
}

void BatchCompare::CompareCsv(std::string_view line, std::string& out, std::string& errors) {
  const std::optional<std::string_view> record = RecordOfLine(line);
  if (!record) return;
  std::array<std::string_view, kFields> fields;
  const Result<std::size_t> count = SplitCsvFields(*record, fields, unquoted_);
  if (!count) return Skip(count.refusal().text, errors);
  if (*count != kFields) return Skip(FieldCountError(*count, kPairFields, true), errors);
  CompareLine({fields[0], fields[1], fields[2], fields[3]}, out, errors);
}

void BatchCompare::CompareLine(const PairInput& input, std::string& out, std::string& errors) {
  const Result<ComparedPair> pair = ComparePair(input);
  if (!pair) return Skip(pair.refusal().text, errors);
  AppendBatchResult(out, format_, *pair);
}

void BatchCompare::Lines(std::string_view lines, std::string& out, std::string& errors) {
  // Room for a result line a pair, most of it at once.
  out.reserve(out.size() + lines.size() + lines.size() / 2);
  if (csv_input_) {
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
      const std::string_view line = lines.substr(start, end - start);
      if (line.size() <= kMaxLineBytes) {
        Line(line, out, errors);
      } else {
        ++line_number_;
        Skip(OverlongLineError(kMaxLineBytes), errors);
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
        Compare(line, tabs.at, tabs.count, out, errors);
      } else {
        Skip(OverlongLineError(kMaxLineBytes), errors);
      }
      start = k + 1;
      tabs = {};
    }
  }
}

void BatchCompare::Skip(std::string_view why, std::string& errors) {
  ++skipped_;
  AppendSkippedLine(errors, source_, line_number_, why);
}

}  // namespace velquora
