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

// One dialog pass with the printer on: Ann and Bob (or the names given),
// 9/15/43 and 12/31/1999.
inline void AnswerDialogWithPrinter(TmuxSession& tty, const std::string& name1 = "Ann",
                                    const std::string& name2 = "Bob") {
  PassTitle(tty);
  tty.TypeLine(name1);
  tty.TypeLine(name2);
  AnswerPrompt(tty, "Date of birth, person number 1?", "9/15/43");
  AnswerPrompt(tty, "Date of birth, person number 2?", "12/31/1999");
  AnswerPrompt(tty, "Want printer on (y/n) ?", "y");
  AnswerPrompt(tty, "Everything ok above (y/n) ?", "y");
}

// The closing key wait first pauses and throws away keys typed meanwhile, so
// a key sent at once may be discarded: press one every 100 ms until the
// program ends. Returns its exit status, or -1 when it does not end.
inline int PressKeysUntilExit(TmuxSession& tty) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    tty.Type("k");
    const int status = tty.WaitForExit(std::chrono::milliseconds(100));
    if (status != -1) return status;
  }
  return -1;
}

}  // namespace velquora::e2e
