/*
 * Gathers a command's output and writes it ahead of its error lines, holding the first write
 * failure until Finish turns it into a message and an exit status.
 */
#include "platform/script_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "common/program_name.h"
#include "platform/error_text.h"
#include "platform/stderr_lines.h"

namespace velquora {

ssize_t ReadSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, data, size);
    // End of input, a 0, returns at once; only a negative result asks ShouldRetry.
    if (got >= 0 || !ShouldRetry(fd, POLLIN)) return got;
  }
}

void ScriptOutput::Write(std::string_view more) {
  for (std::string_view bytes : {std::string_view(text_), more}) {
    if (failed_ || WriteAll(STDOUT_FILENO, bytes)) continue;
    failed_ = true;
    error_ = errno;
  }
  // Cleared after a failure too, so text that can no longer be written does not pile up.
  text_.clear();
}

void ScriptOutput::Errors(std::string& lines) {
  if (lines.empty()) return;
  Flush();
  WriteErrorLines(lines);
  lines.clear();
}

int ScriptOutput::Finish(int status) {
  // Flush is also false for an earlier failed write, even with nothing left to write.
  if (Flush()) return status;
  std::string why = "cannot write to standard output: ";
  why += ErrorText(error_);
  return ReportRefusal(why);
}

int ReportRefusal(std::string_view why) {
  WriteErrorLine(why);
  return kExitRefused;
}

int ReportUsageError(std::string_view message, std::string_view command) {
  std::string hint = "Try '";
  hint += kProgramName;
  if (!command.empty()) hint.append(" ").append(command);
  hint += " --help' for more information.";
  WriteErrorLine(message, {hint});
  return kExitUsage;
}

}  // namespace velquora
