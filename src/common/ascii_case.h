// The one case fold: ASCII letters only, whatever the locale, for settings
// and keys that are spelt in ASCII.
#pragma once

#include <string>
#include <string_view>

namespace velquora {

inline constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = AsciiLower(c);
  return lower;
}

}  // namespace velquora
