#include "frontend/batch_compare.h"

#include <array>

namespace velquora {
namespace {

constexpr std::size_t kFields = 4;

// The fields between tabs; false when there are not exactly four.
bool SplitFields(std::string_view line, std::array<std::string_view, kFields>& fields,
                 std::size_t& count) {
  count = 0;
  for (;;) {
    const std::size_t tab = line.find('\t');
    if (count < kFields) fields[count] = line.substr(0, tab);
    ++count;
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return count == kFields;
}

}  // namespace

void BatchCompare::Line(std::string_view line, std::string& out, std::string& errors) {
  ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;
  std::array<std::string_view, kFields> fields;
  std::size_t count = 0;
  if (!SplitFields(line, fields, count)) {
    return Skip(std::to_string(count) + (count == 1 ? " field" : " fields") +
                    ", expected 4 divided by tabs: NAME1, DATE1, NAME2, DATE2",
                errors);
  }
  if (const MaybeRefusal why = report_.Compare({fields[0], fields[1], fields[2], fields[3]})) {
    return Skip(why->text, errors);
  }
  if (format_ == BatchFormat::kJsonLines) {
    report_.AppendJson(out);
  } else {
    report_.AppendTabSeparated(out);
  }
  out += '\n';
}

void BatchCompare::Lines(std::string_view lines, std::string& out, std::string& errors) {
  for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    const std::string_view line = lines.substr(start, end - start);
    if (line.size() <= kMaxLineBytes) {
      Line(line, out, errors);
    } else {
      ++line_number_;
      Skip("longer than " + std::to_string(kMaxLineBytes) + " bytes", errors);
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
