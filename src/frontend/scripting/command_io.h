// What a scripting command runs against: its standard output, gathered and
// written in pieces, its refusals and notes on standard error, the local
// date, the terminal's size and the batch of compare, which reads files on
// several threads. The platform implements it for the real process; tests
// record what a command says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "dates/civil.h"
#include "frontend/scripting/text_stream.h"

namespace velquora {

struct CompareCommand;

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
  // compare --batch: the pairs of the command's files (or standard input),
  // each compared and written; returns the exit status.
  virtual int CompareBatch(const CompareCommand& command) = 0;
};

}  // namespace velquora
