// What a scripting command runs against: its standard output, gathered and
// written in pieces, its refusals and notes on standard error, the local
// date, the terminal's size, the lines of its input files, and the batch of
// compare, which reads files on
// several threads. The platform implements it for the real process; tests
// record what a command says.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/text_stream.h"

namespace velquora {

struct CompareCommand;

// A line of a command's input, without its line feed, and where it stands:
// the file's name as given (empty for standard input) and its number there.
struct InputLine {
  std::string_view source;
  std::size_t number = 0;
  std::string_view text;
};

// Its TextStream is standard output.
class CommandIo : public TextStream {
 public:
  // Writes what is left and returns `status`, or kExitRefused with the
  // reason on standard error when a write failed.
  virtual int Finish(int status) = 0;
  // Why the command cannot do what was asked, on standard error; returns
  // kExitRefused.
  virtual int Refuse(const Refusal& why) = 0;
  // A note on standard error that changes nothing else ("velquora: LINE"):
  // what a date was read as, say.
  virtual void Note(std::string_view line) = 0;
  // The local date, as the clock and TZ give it.
  virtual CivilDate Today() = 0;
  // The rows of the terminal that standard output is, or nothing when it
  // is no terminal (a file, a pipe).
  virtual std::optional<int> TerminalRows() = 0;
  // The lines of `files` in order, as one stream ("-" standard input, also
  // read when none is named), each handed to `take` as it is read, until
  // `take` says no more; a line of more than `longest` bytes comes cut to
  // `longest` + 1, the rest of it dropped. A last line without its line
  // feed counts as one. A file that cannot be opened or read is said on
  // standard error and passed over: then false. `typing` is said once on
  // standard error first where standard input is read and is a terminal:
  // what a line holds and how to end, which someone typing would not know.
  virtual bool ReadLines(const std::vector<std::string_view>& files, std::size_t longest,
                         std::string_view typing,
                         const std::function<bool(const InputLine&)>& take) = 0;
  // compare --batch: the pairs of the command's files (or standard input),
  // each compared and written; returns the exit status.
  virtual int CompareBatch(const CompareCommand& command) = 0;
};

}  // namespace velquora
