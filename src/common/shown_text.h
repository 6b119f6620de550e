// Text from outside (a name, a date, an option, what a printer command said)
// made fit to show on a terminal: it may be shown, never obeyed.
#pragma once

#include <string>
#include <string_view>

namespace velquora {

// Appends `text` with every byte a terminal could take for a command written
// as an escape, the way GNU tools quote file names: the C escapes \a \b \t \n
// \v \f \r, other control bytes in octal (ESC is \033), DEL, a C1 control's
// bytes, a bidirectional control's bytes and every byte that is not part of
// valid UTF-8 in hex (\x7f, \xc2\x9b, \xff). Printable UTF-8 is kept as it
// is, and so is the backslash: the program's own messages are shown through
// here too, and a message never means anything to a terminal by its text.
void AppendShown(std::string& out, std::string_view text);

inline std::string ShownText(std::string_view text) {
  std::string shown;
  AppendShown(shown, text);
  return shown;
}

}  // namespace velquora
