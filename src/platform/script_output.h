// Standard output and standard error for the scripting commands: output is
// gathered and written in large pieces, error lines go out at once after the
// output that precedes them, and a failed write is reported, never lost.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"
#include "frontend/console/program_exit.h"  // the exit statuses
#include "platform/descriptor_io.h"         // WriteAll, for the commands' own writes

namespace velquora {

// One read of at most `size` bytes, as read(2) gives it, but retrying an
// interrupted read and waiting on a non-blocking descriptor until there is
// something to read.
ssize_t ReadSome(int fd, char* data, std::size_t size);

class ScriptOutput {
 public:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

  // The text still to be written; append to it.
  std::string& text() { return text_; }
  // Writes what is gathered, then `more` straight from the caller.
  void Write(std::string_view more);
  bool Flush() { return Write({}), !failed_; }
  // Flushes once a piece has gathered; false once a write has failed.
  bool FlushIfFull() { return text_.size() < kPiece || Flush(); }
  // Whether a write has failed; nothing is written after that.
  bool failed() const { return failed_; }
  // The program's lines for standard error (each gets its name), after
  // everything gathered before them.
  void Errors(std::string& lines);
  // The exit status once everything is written: a failed write turns it
  // into a failure, with its reason on standard error.
  int Finish(int status);

 private:
  std::string text_;
  bool failed_ = false;
  int error_ = 0;
};

// "velquora: WHY" on standard error; returns kExitRefused.
int ReportRefusal(std::string_view why);

// "velquora: MESSAGE" and the pointer to the help on standard error, the
// program's or, for a command's words, the command's ("Try 'velquora
// chart --help' ..."); returns kExitUsage.
int ReportUsageError(std::string_view message, std::string_view command = {});

}  // namespace velquora
