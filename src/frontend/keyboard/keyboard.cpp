#include "frontend/keyboard/keyboard.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "frontend/keyboard/line_editor.h"

namespace velquora {
namespace {

// The echo of the line being edited. It remembers where the line starts (as
// a row counted across scrolls, so the start stays right when the echo
// scrolls the window) and what it has drawn, so that each edit redraws only
// from the first changed character on.
class Echo {
 public:
  explicit Echo(Console& console)
      : console_(console),
        start_row_(Absolute(console.screen().CursorRow())),
        start_col_(console.screen().CursorCol()) {}

  void Show(const std::string& line) {
    const auto first =
        static_cast<std::size_t>(std::ranges::mismatch(line, shown_).in1 - line.begin());
    std::string text = line.substr(first);
    if (shown_.size() > line.size()) text.append(shown_.size() - line.size(), ' ');
    if (!text.empty()) {
      PlaceBefore(first);
      console_.WriteRaw(text);
    }
    shown_ = line;
  }

  // The cursor at the cell of `index`. The end of a line that fills its
  // last row to column 80 is shown as the past-the-end column of that row,
  // as after ordinary output, whether or not the line once ran on into the
  // next row: a blanked leftover there is no character to stand on.
  void PlaceCursor(std::size_t index) {
    if (StartsRow(index) && index >= shown_.size()) {
      PlaceBefore(index);
    } else {
      console_.PlaceCursor(RowOf(index), ColOf(index));
    }
  }

 private:
  std::size_t Cell(std::size_t index) const { return start_col_.index() + index; }
  bool StartsRow(std::size_t index) const { return index > 0 && Cell(index) % kScreenCols == 0; }
  Row RowOf(std::size_t index) const {
    return Row(
        static_cast<int>(start_row_ + Cell(index) / kScreenCols - console_.screen().ScrollCount()));
  }
  Col ColOf(std::size_t index) const {
    return Col(static_cast<int>(Cell(index) % kScreenCols) + 1);
  }

  // Puts the cursor where writing reaches the cell of `index`: for the first
  // cell of a row, past the end of the row before, so that the screen's own
  // line end (and scroll, on the last row) brings the text onto its row.
  void PlaceBefore(std::size_t index) {
    if (StartsRow(index)) {
      console_.PlaceCursor(RowOf(index - 1), kPastEndCol);
    } else {
      console_.PlaceCursor(RowOf(index), ColOf(index));
    }
  }

  std::uint64_t Absolute(Row row) const {
    return static_cast<std::uint64_t>(row.value()) + console_.screen().ScrollCount();
  }

  Console& console_;
  std::uint64_t start_row_;  // counted across scrolls
  Col start_col_;
  std::string shown_;
};

}  // namespace

std::string Keyboard::PromptedInput(std::string_view prompt) {
  for (;;) {
    console_.WriteRaw(prompt);
    console_.WriteRaw("? ");
    std::string line = ReadLine();
    console_.EndLine();
    if (std::optional<std::string> item = TakeInputItem(line)) return *item;
    console_.EndLine();
    console_.WriteRaw("Redo from start");
    console_.EndLine();
  }
}

std::string Keyboard::PromptedLineInput(std::string_view prompt) {
  console_.WriteRaw(prompt);
  std::string line = ReadLine();
  console_.EndLine();
  return line;
}

std::string Keyboard::ReadLine() {
  // Typing starts on a fresh row when the last output filled its row.
  if (console_.screen().CursorCol() == kPastEndCol) console_.EndLine();
  Echo echo(console_);
  LineEditor editor;
  for (;;) {
    echo.PlaceCursor(editor.position());
    console_.SetEditCursor(editor.insert_mode() ? CursorStyle::kBlock : CursorStyle::kUnderline);
    switch (editor.Apply(NextEditKey())) {
      case EditOutcome::kContinue: break;
      case EditOutcome::kBell: console_.Bell(); break;
      case EditOutcome::kAccept: console_.SetEditCursor(std::nullopt); return editor.line();
      case EditOutcome::kBreak: echo.PlaceCursor(editor.line().size()); BreakSequence();
    }
    echo.Show(editor.line());
  }
}

Key Keyboard::NextEditKey() {
  for (;;) {
    BreakCheck();
    if (std::optional<Key> key = keys_.TakeKey()) return *key;
    console_.Flush();
    keys_.WaitForMore();
  }
}

void Keyboard::AwaitAnyKey() {
  while (keys_.PollKey().empty()) {
    BreakCheck();
    console_.Flush();
    keys_.AwaitKey();
  }
}

void Keyboard::BreakCheck() {
  if (keys_.BreakRequested()) BreakSequence();
}

void Keyboard::BreakSequence() {
  keys_.DiscardAll();
  console_.SetEditCursor(std::nullopt);
  console_.WriteRaw("*Break*");
  console_.ClosingSteps();
}

}  // namespace velquora
