#include "frontend/keyboard/key_source.h"

#include <utility>

namespace velquora {
KeySource::KeySource(InputPort& input, KeyTable keys) : input_(input), decoder_(std::move(keys)) {}

std::optional<Key> KeySource::TakeKey() {
  decoder_.Expire(input_.Now());
  return decoder_.Next();
}

void KeySource::WaitForMore() {
  WaitAndFeed(decoder_.Deadline());
}

void KeySource::WaitAndFeed(std::optional<Millis> deadline) {
  std::string bytes;
  Millis now = input_.Wait(deadline, bytes);
  if (!bytes.empty()) decoder_.Feed(bytes, now);
  decoder_.Expire(now);
}

std::string KeySource::PollKey() {
  // A deadline of now only gathers what has already arrived.
  WaitAndFeed(input_.Now());
  std::optional<Key> key = decoder_.Next();
  return key ? KeyText(*key) : "";
}

void KeySource::AwaitKey() {
  while (!decoder_.HasKey() && !input_.BreakRequested())
    WaitForMore();
}

void KeySource::DiscardAll() {
  input_.DiscardTypeAhead();
  decoder_.Clear();
  input_.ClearBreak();
}

void KeySource::PauseDiscardAndWaitKey() {
  PauseDiscardingInput(kClosePause);
  input_.DiscardTypeAhead();
  decoder_.Clear();
  // Any key that PollKey would return ends the wait, and so does the break
  // key; a refused character or an unknown sequence does not.
  while (!input_.BreakRequested() && !TakeKeyWithText())
    AwaitKey();
  decoder_.Clear();
  input_.ClearBreak();
}

bool KeySource::TakeKeyWithText() {
  for (;;) {
    const std::optional<Key> key = decoder_.Next();
    if (!key) return false;
    if (!KeyText(*key).empty()) return true;
  }
}

// Keys and breaks that arrive during the pause are thrown away.
void KeySource::PauseDiscardingInput(Millis duration) {
  Millis deadline = input_.Now() + duration;
  for (Millis now = input_.Now(); now < deadline;) {
    std::string ignored;
    now = input_.Wait(deadline, ignored);
    input_.ClearBreak();
  }
}

}  // namespace velquora
