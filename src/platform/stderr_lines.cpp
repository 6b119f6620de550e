#include "platform/stderr_lines.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

}  // namespace

void WriteErrorLines(std::initializer_list<std::string_view> lines) noexcept {
  const int saved_errno = errno;
  try {
    std::string text;
    for (const std::string_view line : lines) {
      AppendShown(text, line);
      text += '\n';
    }
    WriteToStderr(text);
  } catch (...) {  // no memory for the message: it is lost, the program goes on
  }
  errno = saved_errno;
}

void WriteErrorText(std::string_view text) noexcept {
  const int saved_errno = errno;
  try {
    std::string shown;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      AppendShown(shown, text.substr(0, end));
      shown += '\n';
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    WriteToStderr(shown);
  } catch (...) {  // no memory for the message: it is lost, the program goes on
  }
  errno = saved_errno;
}

}  // namespace velquora
