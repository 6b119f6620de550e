#include "platform/stderr_lines.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/captured_output.h"

namespace velquora {
namespace {

// What `say` writes on standard error.
std::string Captured(const std::function<void()>& say) {
  return support::Captured(STDERR_FILENO, say);
}

TEST(StderrLines, LinesAreShownSafelyAndEnded) {
  struct Case {
    const char* name;
    std::function<void()> say;
    const char* written;
  };
  const Case cases[] = {
      {"one line, said by the program: its line feed is text",
       [] { WriteErrorLine("'a\nb\x1b[2J'"); }, "velquora: 'a\\nb\\033[2J'\n"},
      {"a line and its hint", [] { WriteErrorLine("x\x7f", {"Try it."}); },
       "velquora: x\\x7f\nTry it.\n"},
      {"the program's lines: each said", [] { WriteErrorLines("line 1: a\nline 2: \x1b\n"); },
       "velquora: line 1: a\nvelquora: line 2: \\033\n"},
      {"text: line feeds end lines, one is added", [] { WriteErrorText("a\x1b]2;X\a\nb\r\nc"); },
       "a\\033]2;X\\a\nb\\r\nc\n"},
      {"text that ends its last line", [] { WriteErrorText("a\n\n"); }, "a\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Captured(c.say), c.written);
  }
}

// A standard error whose reader has gone loses the line, not the process,
// even with SIGPIPE at its default; a SIGPIPE of someone else's stays
// pending for its owner.
TEST(StderrLines, ReaderGoneIsNoDeath) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const auto previous = signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  const int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  WriteErrorLine("nobody reads this");
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  raise(SIGPIPE);
  WriteErrorLine("nor this");
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(fds[1]);
  sigset_t pending;
  sigpending(&pending);
  EXPECT_TRUE(sigismember(&pending, SIGPIPE));
  signal(SIGPIPE, SIG_IGN);  // the pending one is let go unseen
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace velquora
