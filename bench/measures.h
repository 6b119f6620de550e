// The measurements themselves, each on a program already started in a
// PtyProcess: CPU while the program waits, and the latency and bytes of line
// edits, the same for every line editor measured (the program, readline, the
// kernel's own canonical mode).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pty_process.h"

namespace velquora::bench {

double Median(std::vector<double> values);
double Millis(Duration d);
std::string TrimRight(std::string text);

struct IdleFigure {
  double tick_ms_per_s = 0;    // from utime + stime in clock ticks
  double nanos_ms_per_s = -1;  // from the scheduler's nanoseconds; -1 when not offered
};
// CPU the process uses over `span` in which nobody types.
IdleFigure MeasureIdle(PtyProcess& process, Duration span);

// A line being edited: the row it is on, the prompt before it and the text
// typed so far, so that each edit can wait for the row it must produce.
struct EditLine {
  int row = 1;
  std::string prompt;
  std::string text;
  std::string Expected() const { return TrimRight(prompt + text); }
};

struct TypingFigures {
  double median_echo_ms = 0;
  double bytes_per_char = 0;
};

// Types `count` letters at the end of the line, one at a time, each once
// the previous one's output has stopped; latency is from the write of a
// character to the read that completes its echo.
TypingFigures TypeAtEnd(PtyProcess& process, EditLine& line, int count, Duration settle);
// Bytes of each of `count` Backspaces at the end of the line (the deleted
// letter is typed again between two of them, uncounted).
std::vector<double> BackspacesAtEnd(PtyProcess& process, EditLine& line, int count,
                                    Duration settle);
// Bytes of each of `count` letters inserted at the start of the line, each
// removed again (uncounted). `insert_key` turns insert mode on, if the
// editor needs it ("" for one always inserting).
std::vector<double> InsertsAtStart(PtyProcess& process, EditLine& line, int count,
                                   std::string_view insert_key, Duration settle);
// Milliseconds from a lone Esc written until the line shows only its prompt.
double EscToErased(PtyProcess& process, EditLine& line, Duration settle);

// Waits until the cursor waits after `prompt` on its row.
int WaitPrompt(PtyProcess& process, std::string_view prompt);
// Types `answer` after the waiting `prompt`, and waits for its echo; Enter is
// left to the caller.
void TypeAnswer(PtyProcess& process, std::string_view prompt, std::string_view answer,
                Duration settle);

}  // namespace velquora::bench
