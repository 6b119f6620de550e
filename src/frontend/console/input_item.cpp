/*
 * Cuts one answer out of a typed line: blanks are skipped, then a quoted text and a plain one go
 * separate ways. The results are views into the caller's line, so it must outlive them;
 * TakeInputItem's copy has no such tie.
 */
#include "frontend/console/input_item.h"

namespace velquora {
namespace {

bool IsLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// After the opening quote: the text up to the closing quote or the end.
Result<std::string_view> QuotedItem(std::string_view rest) {
  const std::size_t close = rest.find('"');
  if (close == std::string_view::npos) return rest;
  std::size_t after = close + 1;
  while (after < rest.size() && IsLeadingBlank(rest[after]))
    ++after;
  if (after != rest.size()) return Refusal{"more follows the closing quote"};
  return rest.substr(0, close);
}

}  // namespace

Result<std::string_view> InputItemOf(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsLeadingBlank(line[start]))
    ++start;
  const std::string_view rest = line.substr(start);
  // Tested before the comma, so a comma inside quotes is part of the item.
  if (!rest.empty() && rest.front() == '"') return QuotedItem(rest.substr(1));
  if (rest.find(',') != std::string_view::npos) {
    return Refusal{"a comma divides it into two answers, where one is asked for"};
  }
  // Tabs at the end stay; an item with nothing but blanks becomes empty.
  const std::size_t end = rest.find_last_not_of(' ');
  return rest.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::optional<std::string> TakeInputItem(std::string_view line) {
  const Result<std::string_view> item = InputItemOf(line);
  if (!item) return std::nullopt;
  return std::string(*item);
}

}  // namespace velquora
