// Test stand-ins for the platform: a display that remembers what it was
// shown, a printer that records bytes and fails on request, and keyboard
// input played from a script on a virtual clock.
#pragma once

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console/ports.h"
#include "frontend/console/screen.h"

namespace velquora::testing {

class FakeDisplay : public Display {
 public:
  void Present(const Screen& screen, CursorStyle cursor) override {
    ++presents;
    shown_text = screen.ToText();
    shown_cursor = cursor;
    cursor_history.push_back(cursor);
  }
  void Bell() override { ++bells; }

  int presents = 0;
  int bells = 0;
  std::string shown_text;
  CursorStyle shown_cursor = CursorStyle::kHidden;
  std::vector<CursorStyle> cursor_history;  // the cursor of every Present
};

class FakePrinter : public PrinterPort {
 public:
  PrinterStatus Send(std::string_view bytes) override {
    ++sends;
    for (char byte : bytes) {
      if (fail_after && bytes_sent.size() >= *fail_after) return failure;
      bytes_sent.push_back(byte);
    }
    open = true;
    return PrinterStatus::kOk;
  }
  void Close() override {
    ++closes;
    open = false;
    if (display) shown_at_close = display->shown_text;
  }

  std::string bytes_sent;
  int sends = 0;
  int closes = 0;
  bool open = false;
  // When set, every byte after this many fails with `failure`.
  std::optional<std::size_t> fail_after;
  PrinterStatus failure = PrinterStatus::kUnavailable;
  // When set, what the display showed at the moment the printer was closed.
  const FakeDisplay* display = nullptr;
  std::string shown_at_close;
};

// Thrown when the program waits for input that the script does not hold:
// a test that expects more keys than it scripted fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the input script ran out") {}
};

// Thrown when the program waits again and again at one moment of the virtual
// clock with nothing arriving: a deadline that never comes due would make the
// real program spin, and the test fails at once instead of hanging.
struct ClockStuck : std::runtime_error {
  ClockStuck() : std::runtime_error("waited again and again at the same time") {}
};

// Keyboard input from a script: each chunk of bytes arrives `delay` after the
// previous one on a virtual clock; a chunk may raise the break flag instead.
class ScriptedInput : public InputPort {
 public:
  struct Chunk {
    std::string bytes;
    Millis delay{0};
    bool raise_break = false;
  };

  void Type(std::string bytes, Millis delay = Millis{0}) {
    script.push_back({std::move(bytes), delay, false});
  }
  void Break(Millis delay = Millis{0}) { script.push_back({"", delay, true}); }

  // Waits in a row that may return at the same moment with nothing new; far
  // more than any loop of the program needs to gather what has arrived.
  static constexpr int kMaxWaitsAtOneMoment = 1000;

  Millis Wait(std::optional<Millis> deadline, std::string& bytes) override {
    ++waits;
    const Millis before = now;
    const std::size_t had = bytes.size();
    const std::size_t chunks_left = script.size();
    const Millis after = Advance(deadline, bytes);
    const bool nothing_new =
        after == before && bytes.size() == had && script.size() == chunks_left && !break_flag;
    waits_at_one_moment = nothing_new ? waits_at_one_moment + 1 : 0;
    if (waits_at_one_moment > kMaxWaitsAtOneMoment) throw ClockStuck();
    return after;
  }
  Millis Now() override { return now; }
  bool BreakRequested() override { return break_flag; }
  void ClearBreak() override { break_flag = false; }
  void DiscardTypeAhead() override {
    ++discards;
    while (!script.empty() && script.front().delay == Millis{0} && !script.front().raise_break) {
      script.pop_front();
    }
  }

  std::deque<Chunk> script;
  Millis now{0};
  bool break_flag = false;
  int waits = 0;
  int discards = 0;
  int waits_at_one_moment = 0;

 private:
  Millis Advance(std::optional<Millis> deadline, std::string& bytes) {
    if (break_flag) return now;
    if (script.empty()) {
      if (!deadline) throw ScriptExhausted();
      if (*deadline > now) now = *deadline;
      return now;
    }
    Millis arrival = now + script.front().delay;
    if (deadline && *deadline < arrival) {
      if (*deadline > now) now = *deadline;
      return now;
    }
    now = arrival;
    Chunk chunk = script.front();
    script.pop_front();
    if (chunk.raise_break) {
      break_flag = true;
    } else {
      bytes += chunk.bytes;
    }
    return now;
  }
};

}  // namespace velquora::testing
