// Text from outside (a name, a date, an option, what a printer command said)
// made fit to show on a terminal: it may be shown, never obeyed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velquora {

// Appends `text` with every byte a terminal could take for a command written
// as an escape, the way GNU tools quote file names: the C escapes \a \b \t \n
// \v \f \r, other control bytes in octal (ESC is \033), DEL, a C1 control's
// bytes, the bytes of a bidirectional control or of an invisible format
// character (U+FEFF is \xef\xbb\xbf) and every byte that is not part of
// valid UTF-8 in hex (\x7f, \xc2\x9b, \xff). The backslash is doubled, so
// that a typed \033 and an ESC byte never look the same. Printable UTF-8 is
// kept as it is.
void AppendShown(std::string& out, std::string_view text);

// A text from outside as a message quotes it, between single quotes: whole
// while it is short enough to take in at a glance, otherwise its beginning
// (whole characters) and its length: 'Wolfeschlegel...' (2000 bytes). A
// refusal of a huge file name or word stays one readable line.
inline constexpr std::size_t kMostQuotedWhole = 100;
inline constexpr std::size_t kQuotedBeginning = 80;
std::string QuotedText(std::string_view text);

// A file name as a message begins with it ("FILE: why", as cat says it):
// as it is while short enough, otherwise cut as QuotedText cuts it.
std::string MessageFileName(std::string_view name);

inline std::string ShownText(std::string_view text) {
  std::string shown;
  AppendShown(shown, text);
  return shown;
}

}  // namespace velquora
