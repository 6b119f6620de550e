#include "platform/stderr_lines.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/program_name.h"
#include "common/shown_text.h"
#include "platform/descriptor_io.h"

namespace velquora {
namespace {

// Holds SIGPIPE and SIGXFSZ for the writes of one message and, at its end,
// takes back those its own writes raised, so that they never act (both go to
// the writing thread). One already pending before is left for its owner.
class QuietWriteFailures {
 public:
  QuietWriteFailures() {
    sigemptyset(&held_);
    sigaddset(&held_, SIGPIPE);
    sigaddset(&held_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &held_, &before_);
    sigemptyset(&pending_before_);
    sigpending(&pending_before_);
  }
  ~QuietWriteFailures() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (const int sig : {SIGPIPE, SIGXFSZ}) {
      if (!sigismember(&pending, sig) || sigismember(&pending_before_, sig)) continue;
      sigset_t raised;
      sigemptyset(&raised);
      sigaddset(&raised, sig);
      const timespec now{};
      sigtimedwait(&raised, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  QuietWriteFailures(const QuietWriteFailures&) = delete;
  QuietWriteFailures& operator=(const QuietWriteFailures&) = delete;

 private:
  sigset_t held_{};
  sigset_t before_{};
  sigset_t pending_before_{};
};

// Everything, unless standard error fails; a non-blocking one (left so by
// another program) is waited for.
void WriteToStderr(std::string_view bytes) {
  QuietWriteFailures quiet;
  WriteAll(STDERR_FILENO, bytes);
}

// "velquora: " before a line.
void AppendSaid(std::string& text, std::string_view line) {
  text += kProgramName;
  text += ": ";
  AppendShown(text, line);
  text += '\n';
}

// Each line of `text`, a line feed added after the last when it lacks one;
// with `said`, each said by the program.
void WriteLinesOf(std::string_view text, bool said) noexcept {
  const int saved_errno = errno;
  try {
    std::string shown;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      if (said) {
        AppendSaid(shown, line);
      } else {
        AppendShown(shown, line);
        shown += '\n';
      }
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    WriteToStderr(shown);
  } catch (...) {  // no memory for the message: it is lost, the program goes on
  }
  errno = saved_errno;
}

}  // namespace

void WriteErrorLine(std::string_view why, std::initializer_list<std::string_view> more) noexcept {
  const int saved_errno = errno;
  try {
    std::string text;
    AppendSaid(text, why);
    for (const std::string_view line : more) {
      AppendShown(text, line);
      text += '\n';
    }
    WriteToStderr(text);
  } catch (...) {  // no memory for the message: it is lost, the program goes on
  }
  errno = saved_errno;
}

void WriteErrorLines(std::string_view lines) noexcept {
  WriteLinesOf(lines, true);
}

void WriteErrorText(std::string_view text) noexcept {
  WriteLinesOf(text, false);
}

}  // namespace velquora
