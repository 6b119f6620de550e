/*
 * Two tables of cases drive PollTimeout, which turns a deadline and the current time into poll's
 * timeout argument, and NextWaitStep, which turns poll's outcome into the next action. The time is
 * passed in as a plain value, so no case here sleeps or opens a descriptor.
 */
#include "platform/terminal_wait.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <climits>
#include <optional>

namespace velquora {
namespace {

TEST(TerminalWaitTest, PollSleepsUntilTheDeadlineAndNoLonger) {
  struct Case {
    std::optional<Millis> deadline;
    Millis now;
    int timeout;
  };
  // A deadline already past must give 0: 100 - 130 is -30, and poll takes a negative timeout as no
  // limit. The last row's wait of INT_MAX + 10 does not fit poll's int, so it is cut to INT_MAX.
  const Case cases[] = {
      {std::nullopt, Millis{5}, -1},
      {Millis{100}, Millis{40}, 60},
      {Millis{100}, Millis{100}, 0},
      {Millis{100}, Millis{130}, 0},
      {Millis{INT_MAX} + Millis{10}, Millis{0}, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deadline ? c.deadline->count() : -1);
    EXPECT_EQ(PollTimeout(c.deadline, c.now), c.timeout);
  }
}

TEST(TerminalWaitTest, WhatAPollResultCallsFor) {
  struct Case {
    const char* name;
    PollResult result;
    std::optional<Millis> deadline;
    Millis now;
    WaitStep step;
  };
  const Millis deadline{100};
  // Each result holds poll's return value, then the input's events, then the signal's. Signals
  // outrank input, and input outranks a passed deadline.
  const Case cases[] = {
      {"interrupted", {-1, 0, 0}, deadline, Millis{200}, WaitStep::kPollAgain},
      {"a signal", {1, 0, POLLIN}, deadline, Millis{10}, WaitStep::kSignals},
      {"a signal before the bytes", {2, POLLIN, POLLIN}, deadline, Millis{10}, WaitStep::kSignals},
      {"a signal before a hang-up", {2, POLLHUP, POLLIN}, deadline, Millis{10}, WaitStep::kSignals},
      {"bytes", {1, POLLIN, 0}, deadline, Millis{10}, WaitStep::kRead},
      {"bytes past the deadline", {1, POLLIN, 0}, deadline, Millis{200}, WaitStep::kRead},
      {"hang-up with bytes left",
       {1, POLLIN | POLLHUP, 0},
       deadline,
       Millis{10},
       WaitStep::kHangUp},
      {"error", {1, POLLERR, 0}, std::nullopt, Millis{10}, WaitStep::kHangUp},
      {"closed", {1, POLLNVAL, 0}, std::nullopt, Millis{10}, WaitStep::kHangUp},
      {"timed out", {0, 0, 0}, deadline, Millis{100}, WaitStep::kTimedOut},
      {"woke a little early", {0, 0, 0}, deadline, Millis{99}, WaitStep::kPollAgain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextWaitStep(c.result, c.deadline, c.now), c.step);
  }
}

}  // namespace
}  // namespace velquora
