/*
 * Turns a deadline into a poll timeout and a poll result into the next step, both from arguments
 * alone, the current time included.
 */
#include "platform/terminal_wait.h"

#include <poll.h>

#include <climits>

namespace velquora {

int PollTimeout(std::optional<Millis> deadline, Millis now) {
  if (!deadline) return -1;
  const auto left = (*deadline - now).count();
  if (left <= 0) return 0;
  // Clamped because poll takes an int; NextWaitStep then sees now before the deadline and polls
  // again.
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

WaitStep NextWaitStep(const PollResult& result, std::optional<Millis> deadline, Millis now) {
  if (result.ready < 0) return WaitStep::kPollAgain;
  if (result.wake != 0) return WaitStep::kSignals;
  if (result.input & (POLLHUP | POLLERR | POLLNVAL)) return WaitStep::kHangUp;
  if (result.input & POLLIN) return WaitStep::kRead;
  if (result.ready == 0 && (!deadline || now >= *deadline)) return WaitStep::kTimedOut;
  return WaitStep::kPollAgain;
}

}  // namespace velquora
