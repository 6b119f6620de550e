// The one writer of standard error. Every line the program writes there
// (refusals, usage errors, the printer's closing notes with what a printer
// command said, the terminal's notes, internal errors) goes through it, and
// it shows each line through AppendShown: text from outside in a message is
// never obeyed by the terminal reading it.
#pragma once

#include <initializer_list>
#include <string_view>

namespace velquora {

// "velquora: WHY", then each line of `more` as it stands (a hint, such as
// where the help is), each shown safely (its own line feeds escaped too)
// and ended by a line feed, in one write. A standard error that cannot take
// them (a reader gone, a file at its size limit, a disk full) loses them
// quietly: SIGPIPE and SIGXFSZ are held while it is written, whatever their
// handling.
void WriteErrorLine(std::string_view why,
                    std::initializer_list<std::string_view> more = {}) noexcept;

// Several of the program's lines at once (a batch's skipped lines): each
// line of `lines`, ended by a line feed, as WriteErrorLine writes one.
void WriteErrorLines(std::string_view lines) noexcept;

// Text of several lines as it stands, no name added (a printer's notes,
// which name the program themselves, with what a printer command said; a
// tool's own lines): each line feed ends a line, and a line feed is added
// after the last line when it lacks one; everything else is shown safely.
void WriteErrorText(std::string_view text) noexcept;

}  // namespace velquora
