/*
 * Types into a program through its terminal and reads back its screen to get CPU, latency and byte
 * figures. The edit measurements first change the caller's EditLine to the text the row must come
 * to show, then let Edit send the keys, wait for that row and drain the output until it is quiet.
 * The text and the keys must therefore agree, or the wait runs into the deadline. Draining keeps
 * one edit's late output out of the next one's byte count.
 */
#include "measures.h"

#include <unistd.h>

#include <algorithm>

#include "proc_stats.h"

namespace velquora::bench {

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the
// middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4, mid is 2, and the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Millis(Duration d) {
  return d.count() * 1000.0;
}

std::string TrimRight(std::string text) {
  // For text that is all blanks or empty the search gives npos, and npos + 1 wraps to 0, so
  // everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

IdleFigure MeasureIdle(PtyProcess& process, Duration span) {
  const auto ticks_before = CpuTicks(process.pid());
  const auto nanos_before = CpuNanos(process.pid());
  const auto start = Clock::now();
  process.ReadFor(span);
  const auto ticks_after = CpuTicks(process.pid());
  const auto nanos_after = CpuNanos(process.pid());
  // Divides by the time really elapsed, since ReadFor returns before the span is over if the
  // terminal closes.
  const double seconds = Duration(Clock::now() - start).count();
  IdleFigure figure;
  // At 100 ticks a second one tick is 10 ms, so 3 ticks over 2 seconds give 15 ms per second.
  const double tick_ms = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  figure.tick_ms_per_s = static_cast<double>(ticks_after - ticks_before) * tick_ms / seconds;
  // Both readings are needed for a difference; otherwise the figure keeps its -1.
  if (nanos_before && nanos_after) {
    figure.nanos_ms_per_s = static_cast<double>(*nanos_after - *nanos_before) / 1e6 / seconds;
  }
  return figure;
}

namespace {

// Sends `keys` and waits until `line` shows what it should; returns the
// bytes the edit cost, counted until the output has stopped.
double Edit(PtyProcess& process, const EditLine& line, std::string_view keys, Duration settle,
            Clock::time_point* echoed = nullptr) {
  const auto before = process.bytes_read();
  const std::string expected = line.Expected();
  process.Send(keys);
  // The row must not show the expected text already, or the wait ends at once with the time of an
  // earlier read. The time is taken before the quiet wait below, so settle never counts as
  // latency.
  const auto at = process.ReadUntil([&] { return process.screen().RowText(line.row) == expected; },
                                    "the edited line");
  if (echoed != nullptr) *echoed = at;
  process.ReadQuiet(settle);
  return static_cast<double>(process.bytes_read() - before);
}

char Letter(int index) {
  return static_cast<char>('a' + index % 26);
}

}  // namespace

TypingFigures TypeAtEnd(PtyProcess& process, EditLine& line, int count, Duration settle) {
  std::vector<double> latencies;
  double bytes = 0;
  for (int i = 0; i < count; ++i) {
    line.text += Letter(i);
    const auto sent = Clock::now();
    Clock::time_point echoed;
    bytes += Edit(process, line, std::string(1, Letter(i)), settle, &echoed);
    latencies.push_back(Millis(echoed - sent));
  }
  return {.median_echo_ms = Median(latencies), .bytes_per_char = bytes / count};
}

std::vector<double> BackspacesAtEnd(PtyProcess& process, EditLine& line, int count,
                                    Duration settle) {
  std::vector<double> costs;
  for (int i = 0; i < count; ++i) {
    // The line must hold at least one letter: on an empty one substr throws.
    const std::string last = line.text.substr(line.text.size() - 1);
    line.text.pop_back();
    costs.push_back(Edit(process, line, "\x7f", settle));
    line.text += last;
    Edit(process, line, last, settle);
  }
  return costs;
}

std::vector<double> InsertsAtStart(PtyProcess& process, EditLine& line, int count,
                                   std::string_view insert_key, Duration settle) {
  // Columns count from 1, so a prompt of 2 characters puts the text at column 3. Home changes no
  // text, which is why the cursor is awaited here instead of the row.
  const int start_col = static_cast<int>(line.prompt.size()) + 1;
  process.Send("\x1b[H");  // Home
  process.ReadUntil([&] { return process.screen().CursorCol() == start_col; }, "Home");
  process.ReadQuiet(settle);
  if (!insert_key.empty()) {
    process.Send(insert_key);
    process.ReadQuiet(settle);
  }
  std::vector<double> costs;
  const std::string text = line.text;
  for (int i = 0; i < count; ++i) {
    line.text = "b" + text;
    costs.push_back(Edit(process, line, "b", settle));
    line.text = text;
    // The cursor stands just after the inserted letter, so Backspace removes it and returns to the
    // start, ready for the next round.
    Edit(process, line, "\x7f", settle);
  }
  return costs;
}

double EscToErased(PtyProcess& process, EditLine& line, Duration settle) {
  const std::string text = line.text;
  line.text.clear();
  const auto sent = Clock::now();
  Clock::time_point erased;
  Edit(process, line, "\x1b", settle, &erased);
  line.text = text;
  Edit(process, line, text, settle);  // for the next measurement
  return Millis(erased - sent);
}

int WaitPrompt(PtyProcess& process, std::string_view prompt) {
  const std::string shown = TrimRight(std::string(prompt));
  const int col = static_cast<int>(prompt.size()) + 1;
  process.ReadUntil(
      [&] {
        const VtModel& screen = process.screen();
        // The row text is compared without trailing blanks, so the column tells whether the prompt
        // is complete: for "> " the text matches once ">" is out, but the cursor reaches column 3
        // only after the blank.
        return screen.CursorCol() == col && screen.RowText(screen.CursorRow()) == shown;
      },
      "the prompt \"" + std::string(prompt) + "\"");
  return process.screen().CursorRow();
}

void TypeAnswer(PtyProcess& process, std::string_view prompt, std::string_view answer,
                Duration settle) {
  const int row = WaitPrompt(process, prompt);
  Edit(process, EditLine{row, std::string(prompt), std::string(answer)}, answer, settle);
}

}  // namespace velquora::bench
