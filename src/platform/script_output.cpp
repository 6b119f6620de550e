#include "platform/script_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/error_text.h"
#include "platform/stderr_lines.h"

namespace velquora {

ssize_t ReadSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, data, size);
    if (got >= 0 || !ShouldRetry(fd, POLLIN)) return got;
  }
}

void ScriptOutput::Write(std::string_view more) {
  for (std::string_view bytes : {std::string_view(text_), more}) {
    if (failed_ || WriteAll(STDOUT_FILENO, bytes)) continue;
    failed_ = true;
    error_ = errno;
  }
  text_.clear();
}

void ScriptOutput::Errors(std::string& lines) {
  if (lines.empty()) return;
  Flush();
  WriteErrorText(lines);
  lines.clear();
}

int ScriptOutput::Finish(int status) {
  if (Flush()) return status;
  std::string why = "cannot write to standard output: ";
  why += ErrorText(error_);
  return Refused(why);
}

namespace {

std::string Said(std::string_view message) {
  std::string line = "velquora: ";
  line += message;
  return line;
}

}  // namespace

int Refused(std::string_view why) {
  WriteErrorLine(Said(why));
  return kExitRefused;
}

int OutOfMemory(std::string_view doing) noexcept {
  char line[128];
  const int length = std::snprintf(line, sizeof line, "velquora: out of memory while %.*s",
                                   static_cast<int>(doing.size()), doing.data());
  WriteErrorLine(std::string_view(
      line, std::min(sizeof line - 1, static_cast<std::size_t>(std::max(length, 0)))));
  return kExitRefused;
}

int UsageError(std::string_view message) {
  WriteErrorLines({Said(message), "Try 'velquora --help' for more information."});
  return kExitUsage;
}

}  // namespace velquora
