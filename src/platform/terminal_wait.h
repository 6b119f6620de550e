// The decisions of the terminal's wait for input, apart from the poll that
// feeds them: how long a poll may sleep, and what its result calls for.
// Pure, so that every case is a table test.
#pragma once

#include <optional>

#include "frontend/console/ports.h"

namespace velquora {

// What one poll of the terminal's input and the signals' wake pipe found.
struct PollResult {
  int ready = 0;    // poll's count; -1 when a signal interrupted it
  short input = 0;  // the terminal's revents
  short wake = 0;   // the wake pipe's revents
};

enum class WaitStep {
  kPollAgain,  // nothing to act on yet
  kSignals,    // a signal woke the wait: take its events
  kHangUp,     // the terminal hung up or failed: never poll it again (it would spin)
  kRead,       // bytes are waiting
  kTimedOut,   // the deadline has passed
};

// Milliseconds poll may sleep to stop at the deadline (-1: no limit).
int PollTimeout(std::optional<Millis> deadline, Millis now);

// What to do after a poll that returned `result` at `now`. A signal comes
// before the terminal's own news; the deadline counts only once poll timed
// out, and poll's milliseconds may end it a little early.
WaitStep NextWaitStep(const PollResult& result, std::optional<Millis> deadline, Millis now);

}  // namespace velquora
