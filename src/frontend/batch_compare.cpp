#include "frontend/batch_compare.h"

#include <array>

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

}  // namespace

void BatchCompare::Line(std::string_view line, std::string& out, std::string& errors) {
  Tabs tabs;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\t') tabs.Note(k);
  }
  ++line_number_;
  Compare(line, tabs.at, tabs.count, out, errors);
}

void BatchCompare::Compare(std::string_view line, const std::array<std::size_t, 3>& tabs,
                           std::size_t tab_count, std::string& out, std::string& errors) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  // A carriage return ending the line is not part of its last field, but a
  // tab cannot follow it, so the tabs found stand.
  if (tab_count != kTabs) return Skip(FieldCountError(tab_count + 1), errors);
  const PairInput pair{line.substr(0, tabs[0]), line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1),
                       line.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1), line.substr(tabs[2] + 1)};
  if (const MaybeRefusal why = report_.Compare(pair)) return Skip(why->text, errors);
  if (format_ == BatchFormat::kJsonLines) {
    report_.AppendJson(out);
  } else {
    report_.AppendTabSeparated(out);
  }
  out += '\n';
}

void BatchCompare::Lines(std::string_view lines, std::string& out, std::string& errors) {
  // Room for a result line a pair, most of it at once.
  out.reserve(out.size() + lines.size() + lines.size() / 2);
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
        Skip("longer than " + std::to_string(kMaxLineBytes) + " bytes", errors);
      }
      start = k + 1;
      tabs = {};
    }
  }
}

void BatchCompare::Skip(std::string_view why, std::string& errors) {
  ++skipped_;
  errors += "velquora: line " + std::to_string(line_number_) + ": ";
  errors += why;
  errors += '\n';
}

}  // namespace velquora
