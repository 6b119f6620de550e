// The one writer of standard error. Every line the program writes there
// (refusals, usage errors, the printer's closing notes with what a printer
// command said, the terminal's notes, internal errors) goes through it, and
// it shows each line through AppendShown: text from outside in a message is
// never obeyed by the terminal reading it.
#pragma once

#include <initializer_list>
#include <string_view>

namespace velquora {

// The lines, each shown safely (its own line feeds escaped too) and ended by
// a line feed, in one write. A standard error that cannot take them (a
// reader gone, a file at its size limit, a disk full) loses them quietly:
// SIGPIPE and SIGXFSZ are held while it is written, whatever their handling.
void WriteErrorLines(std::initializer_list<std::string_view> lines) noexcept;

inline void WriteErrorLine(std::string_view line) noexcept {
  WriteErrorLines({line});
}

// Text of several lines (a batch's error lines, a printer command's
// messages): each line feed ends a line, and a line feed is added after the
// last line when it lacks one; everything else is shown safely.
void WriteErrorText(std::string_view text) noexcept;

}  // namespace velquora
