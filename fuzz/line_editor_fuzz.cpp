// Keys through Keyboard::ReadLine on a console with a recording display.
//
// The first two input bytes place the read (the row, the length of a prompt
// before it); every further byte is one key: below 0x80 the terminal byte
// itself, from 0x80 on one of a table of escape sequences and UTF-8 texts,
// and 0xFF a paste of 64 typed characters in one read, so that short
// inputs reach the longest line and go past it. Before each
// read the input checks what the keyboard has drawn so far against a line
// editor of its own fed the same keys: the line within 255
// characters, the position within the line, the screen cells from the start
// of the read showing the line with blanks after it, the cursor on the edit
// position in the shape of the mode, one bell per refused key. The line read
// must be that editor's line; after Ctrl+C, "*Break*" follows it.
//
// The screen is compared a row at a time against the rows it must show:
// before each key every row the line covers, whole (so a stray cell beside
// the line counts too), and after the last key the whole screen, every row
// that the read did not touch included.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console/console.h"
#include "frontend/console/program_exit.h"
#include "frontend/console/screen.h"
#include "frontend/fakes.h"
#include "frontend/keyboard/key_decoder.h"
#include "frontend/keyboard/key_source.h"
#include "frontend/keyboard/keyboard.h"
#include "frontend/keyboard/line_editor.h"
#include "fuzz_check.h"

namespace velquora::fuzz {
namespace {

using velquora::testing::FakePrinter;

// What the keyboard asked the display to show, kept cheap: the shared fake
// renders the whole screen as text on every frame, which would slow the
// fuzzer tenfold; the cells are read from the console's model instead.
class CursorAndBellDisplay : public Display {
 public:
  void Present(const Screen&, CursorStyle cursor) override { shown_cursor = cursor; }
  void Bell() override { ++bells; }

  int bells = 0;
  CursorStyle shown_cursor = CursorStyle::kHidden;
};

// Keys that terminals send as more than one byte.
constexpr std::string_view kLongKeys[] = {
    "\x1b[A",
    "\x1b[B",
    "\x1b[C",
    "\x1b[D",
    "\x1b[H",
    "\x1b[F",
    "\x1b[1~",
    "\x1b[4~",
    "\x1b[2~",
    "\x1b[3~",
    "\x1b[5~",
    "\x1b[6~",
    "\x1b[1;5D",
    "\x1b[1;5C",
    "\x1b[1;5F",
    "\x1b[1;5H",
    "\x1b[1;2C",
    "\x1b[3;5~",
    "\x1bOP",
    "\x1b[24~",
    "\x1b[15;2~",
    "\x1b[Z",
    "\x1b"
    "a",
    "\x1b\x7f",
    "\x1b[<0;1;1M",
    "\x1b[I",
    "\xc3\xa9",
    "\xc3\xbf",
    "\xe2\x96\x88",
    "\xe2\x98\xba",
    "\xe2\x82\xac",
    "\xff",
    "\xf0\x9f\x98\x80",
};

// The key those bytes make on their own (a lone Esc once its time is up).
Key KeyOf(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, Millis{0});
  decoder.Expire(Millis{1000});
  const std::optional<Key> key = decoder.Next();
  FUZZ_CHECK(key.has_value() && !decoder.HasKey(), "not one key");
  return *key;
}

// What a fuzz byte stands for: the terminal bytes of its key and the key
// they make, worked out once for all 256 values.
struct FuzzKey {
  std::string bytes;
  Key key;
};

// The byte that stands for a paste: kPasteLength characters, the letters
// of the alphabet in turn.
constexpr std::uint8_t kPasteByte = 0xFF;
constexpr std::size_t kPasteLength = 64;

const std::array<FuzzKey, 256>& FuzzKeys() {
  static const std::array<FuzzKey, 256> keys = [] {
    std::array<FuzzKey, 256> table;
    for (std::size_t byte = 0; byte < kPasteByte; ++byte) {
      table[byte].bytes = byte < 0x80
                              ? std::string(1, static_cast<char>(byte))
                              : std::string(kLongKeys[(byte - 0x80) % std::size(kLongKeys)]);
      table[byte].key = KeyOf(table[byte].bytes);
    }
    return table;
  }();
  return keys;
}

using Cells = Screen::Cells;

// Where the cells of the line are: the read's start as a row counted across
// scrolls, so that cell positions stay right when the echo scrolls.
struct Layout {
  std::uint64_t start_row = 0;
  int start_col = 1;

  std::uint64_t AbsoluteRow(std::size_t index) const {
    return start_row + (static_cast<std::size_t>(start_col - 1) + index) / kScreenCols;
  }
  int Col(std::size_t index) const {
    return static_cast<int>((static_cast<std::size_t>(start_col - 1) + index) % kScreenCols) + 1;
  }
};

class CheckedInput : public InputPort {
 public:
  // Made before the console, which waits on it for its closing key.
  CheckedInput(const CursorAndBellDisplay& display, std::string_view keys)
      : display_(display), keys_(keys) {}

  // Once the console is ready for the read: `layout` says where the read
  // will start; the screen as it is now is what every cell the line never
  // covers must go on showing.
  void Watch(const Console& console, Layout layout) {
    console_ = &console;
    layout_ = layout;
    scrolls_before_ = console.screen().ScrollCount();
    for (int row = 1; row <= kScreenRows; ++row)
      before_[row - 1] = console.screen().RowCells(Row{row});
  }

  Millis Wait(std::optional<Millis> deadline, std::string& bytes) override {
    // With a deadline the decoder waits to decide a lone Esc, or the closing
    // steps pause: let the time pass.
    if (deadline) {
      now_ = std::max(now_, *deadline);
      return now_;
    }
    now_ += Millis{1};
    if (broken_) {
      bytes += "x";  // the key that ends the closing key wait
      return now_;
    }
    const bool last = next_ >= keys_.size();
    CheckScreen(last);
    FUZZ_CHECK(!accepted_, "waits for a key after Enter");
    const auto byte =
        last ? std::uint8_t{chars::kEnter} : static_cast<std::uint8_t>(keys_[next_++]);
    if (byte == kPasteByte) {
      for (std::size_t k = 0; k < kPasteLength; ++k) {
        const char typed = static_cast<char>('a' + (pasted_++ % 26));
        bytes += typed;
        Apply(FuzzKeys()[static_cast<std::uint8_t>(typed)].key);
      }
      return now_;
    }
    const FuzzKey& next = FuzzKeys()[byte];
    bytes += next.bytes;
    Apply(next.key);
    return now_;
  }
  Millis Now() override { return now_; }
  bool BreakRequested() override { return false; }
  void ClearBreak() override {}
  void DiscardTypeAhead() override {}

  const LineEditor& editor() const { return editor_; }
  bool broken() const { return broken_; }
  std::size_t longest() const { return longest_; }

  // The cell of the line's `index`, when it is still on the screen.
  std::optional<std::pair<int, int>> CellOf(std::size_t index) const {
    const std::uint64_t scrolled = console_->screen().ScrollCount();
    const std::uint64_t row = layout_.AbsoluteRow(index);
    if (row <= scrolled) return std::nullopt;  // scrolled off the top
    return std::pair{static_cast<int>(row - scrolled), layout_.Col(index)};
  }

 private:
  void Apply(Key key) {
    const EditOutcome outcome = editor_.Apply(key);
    if (outcome == EditOutcome::kBell) ++bells_;
    if (outcome == EditOutcome::kAccept) accepted_ = true;
    if (outcome == EditOutcome::kBreak) broken_ = true;
    FUZZ_CHECK(editor_.line().size() <= LineEditor::kMaxLength, Describe());
    FUZZ_CHECK(editor_.position() <= editor_.line().size(), Describe());
    longest_ = std::max(longest_, editor_.line().size());
  }

  void CheckScreen(bool whole) const {
    const Screen& screen = console_->screen();
    const auto [first, last] = LineRows();
    FUZZ_CHECK(last <= kWindowRows, Describe());  // the echo scrolls rather than leave the window
    for (int row = whole ? 1 : first; row <= (whole ? kScreenRows : last); ++row)
      FUZZ_CHECK(screen.RowCells(Row{row}) == ExpectedRow(row),
                 Describe() + " row " + std::to_string(row));
    CheckCursor();
    FUZZ_CHECK(display_.bells == bells_, Describe());
    const CursorStyle style = editor_.insert_mode() ? CursorStyle::kBlock : CursorStyle::kUnderline;
    FUZZ_CHECK(display_.shown_cursor == style, Describe());
  }

  // The rows that hold cells of the line, as far as it ever reached; first >
  // last when none is on the screen any more.
  std::pair<int, int> LineRows() const {
    const std::uint64_t scrolled = console_->screen().ScrollCount();
    const auto on_screen = [&](std::uint64_t row) {
      return static_cast<int>(std::clamp<std::int64_t>(
          static_cast<std::int64_t>(row) - static_cast<std::int64_t>(scrolled), 0, kScreenRows));
    };
    const std::size_t end = std::max<std::size_t>(longest_, 1) - 1;
    return {std::max(on_screen(layout_.AbsoluteRow(0)), 1), on_screen(layout_.AbsoluteRow(end))};
  }

  // What `row` must show: the row that was there before the read, moved up
  // by the scrolls since (blank once it came in at the bottom), with the
  // line's cells over it and blanks where it has been longer.
  Cells ExpectedRow(int row) const {
    const Screen& screen = console_->screen();
    if (row > kWindowRows) return before_[row - 1];  // below the window: never scrolls
    Cells expected;
    const std::uint64_t earlier = row + (screen.ScrollCount() - scrolls_before_);
    if (earlier <= kWindowRows) {
      expected = before_[earlier - 1];
    } else {
      expected.fill(' ');
    }
    const std::uint64_t absolute = row + screen.ScrollCount();
    if (absolute < layout_.start_row) return expected;
    // The line's indices on this row, from its first cell to past its last.
    const std::size_t row_start = (absolute - layout_.start_row) * kScreenCols;
    const std::size_t offset = static_cast<std::size_t>(layout_.start_col - 1);
    const std::size_t from = row_start > offset ? row_start - offset : 0;
    const std::size_t to = std::min(row_start + kScreenCols - offset, longest_);
    if (from >= to) return expected;
    const std::string& line = editor_.line();
    std::uint8_t* cell = expected.data() + (from + offset - row_start);
    const std::size_t typed = std::min(to, std::max(from, line.size())) - from;
    std::memcpy(cell, line.data() + from, typed);
    std::memset(cell + typed, ' ', to - from - typed);
    return expected;
  }

  // On the edit position's cell, or for the first cell of a row not yet
  // reached, past the end of the row before it.
  void CheckCursor() const {
    const Screen& screen = console_->screen();
    const std::size_t at = editor_.position();
    const auto cell = CellOf(at);
    if (!cell) return;
    const int row = screen.CursorRow().value();
    const bool on_cell = row == cell->first && screen.CursorCol() == Col{cell->second};
    const bool past_end =
        cell->second == 1 && at > 0 && row == cell->first - 1 && screen.CursorCol() == kPastEndCol;
    FUZZ_CHECK(on_cell || past_end, Describe() + " cursor " + std::to_string(row) + "," +
                                        std::to_string(screen.CursorCol().value()));
  }

  std::string Describe() const {
    return "key " + std::to_string(next_) + ": line of " + std::to_string(editor_.line().size()) +
           " at " + std::to_string(editor_.position()) + " insert " +
           std::to_string(editor_.insert_mode()) + "\n" + console_->screen().ToText();
  }

  const Console* console_ = nullptr;
  const CursorAndBellDisplay& display_;
  std::string_view keys_;
  Layout layout_;
  std::array<Cells, kScreenRows> before_{};
  std::uint64_t scrolls_before_ = 0;
  LineEditor editor_;
  std::size_t next_ = 0;
  std::size_t longest_ = 0;
  int bells_ = 0;
  std::size_t pasted_ = 0;
  bool accepted_ = false;
  bool broken_ = false;
  Millis now_{0};
};

// Where ReadLine will start: after a full row it moves to the next one first.
Layout StartOf(const Screen& screen) {
  const auto scrolled = screen.ScrollCount();
  if (screen.CursorCol() == kPastEndCol) {
    return {static_cast<std::uint64_t>(screen.CursorRow().value()) + 1 + scrolled, 1};
  }
  return {static_cast<std::uint64_t>(screen.CursorRow().value()) + scrolled,
          screen.CursorCol().value()};
}

void CheckBreakText(const CheckedInput& input, const Screen& screen) {
  constexpr std::string_view kBreak = "*Break*";
  const std::size_t end = input.editor().line().size();
  for (std::size_t k = 0; k < kBreak.size(); ++k) {
    const auto cell = input.CellOf(end + k);
    if (!cell) continue;
    FUZZ_CHECK(
        screen.At(Row{cell->first}, Col{cell->second}) == static_cast<std::uint8_t>(kBreak[k]),
        screen.ToText());
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  if (size < 2) return 0;
  CursorAndBellDisplay display;
  FakePrinter printer;
  const std::string_view keys(reinterpret_cast<const char*>(data) + 2, size - 2);
  CheckedInput input(display, keys);
  KeySource key_source(input);
  Console console(display, printer, key_source);
  console.SetCursor(1 + data[0] % kWindowRows, 1, 0);
  console.WriteRaw(std::string(data[1] % 170, 'p'));

  input.Watch(console, StartOf(console.screen()));
  Keyboard keyboard(console, key_source);
  try {
    const std::string line = keyboard.ReadLine();
    FUZZ_CHECK(!input.broken(), "read on after Ctrl+C");
    FUZZ_CHECK(line == input.editor().line(), line);
  } catch (const ProgramExit&) {
    FUZZ_CHECK(input.broken(), "ended without Ctrl+C");
    CheckBreakText(input, console.screen());
  }
  return 0;
}
