// Steps shared by the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/tmux_session.h"

namespace velquora::e2e {

// True when some row equals `text` exactly (trailing blanks are trimmed).
inline bool HasRow(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& row : rows) {
    if (row == text) return true;
  }
  return false;
}

// Waits for a prompt row that holds nothing after the prompt yet, then types
// the answer and Enter.
inline void AnswerPrompt(TmuxSession& tty, const std::string& prompt, const std::string& answer) {
  ASSERT_TRUE(tty.WaitFor([&](const std::vector<std::string>& rows) {
    return HasRow(rows, prompt);
  })) << "waiting for "
      << prompt;
  tty.TypeLine(answer);
}

inline void PassTitle(TmuxSession& tty) {
  ASSERT_TRUE(tty.WaitForText("Hit any key to continue"));
  tty.Type(" ");
  ASSERT_TRUE(tty.WaitForText("Name Number 1"));
}

}  // namespace velquora::e2e
