// A CSV field as RFC 4180 writes it, as the tests write their own input:
// in double quotes, each quote doubled, where it holds a comma or a quote.
#pragma once

#include <string>

namespace velquora::support {

inline std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace velquora::support
