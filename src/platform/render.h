// The renderer: turns the screen model into the bytes that make a VT-style
// terminal show it. It does no I/O; it keeps a shadow of what the terminal
// shows, so that after the first full repaint only what changed is sent.
//
// Escape sequences it emits (CSI is ESC [):
//   CSI r ; CSI 1;24 r      reset the scrolling region / confine it to rows 1-24
//   CSI H ; CSI r;c H       cursor home / cursor to row r, column c
//   CSI 2J ; CSI J ; CSI 1J erase the whole display / from the cursor to its
//                           end / from its start to the cursor
//   CSI 0m                  attributes back to normal
//   CSI ?25l ; CSI ?25h     hide / show the cursor (DECTCEM)
//   CSI 0 SP q              cursor in the terminal's default shape
//   CSI 1 SP q ; CSI 3 SP q blinking block / blinking underline (DECSCUSR)
//   CSI ?0c ; CSI ?2c ; CSI ?4c  the same three on the Linux console, which
//                           has its own cursor codes and ignores DECSCUSR
//   CR, LF                  column 1 / next row, scrolling at the region's bottom
//   BS                      one column left, where that is shorter than a move
// and the terminal's own keypad-transmit strings from its terminfo entry;
// the terminal itself sends BEL for the console's bell.
// Every glyph is assumed one column wide, East Asian ambiguous-width ones
// (code page 437's box drawing and Greek letters) included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/position.h"
#include "frontend/console/ports.h"
#include "frontend/console/screen.h"

namespace velquora {

inline constexpr Row kMinTerminalRows{24};
inline constexpr Col kMinTerminalCols{80};

// What the renderer must know of the terminal beyond the sequences every
// VT-style terminal obeys.
struct RenderOptions {
  // Keypad-transmit mode on (smkx), sent with every full repaint, and off
  // (rmkx), part of the restore: in it st sends Del as CSI 3~, not CSI P.
  std::string keypad_on{};
  std::string keypad_off{};
  // The Linux console's cursor codes (CSI ?Nc) instead of DECSCUSR.
  bool console_cursor = false;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options = {}) : options_(std::move(options)) {}

  // Appends to `out` what makes a terminal of `terminal_rows` rows (at least
  // 24) show `screen` with the cursor drawn as `cursor`. The first call, the
  // first after Invalidate() and a change of `terminal_rows` repaint whole.
  void Render(const Screen& screen, CursorStyle cursor, Row terminal_rows, std::string& out);

  // Forgets what the terminal shows: the next Render repaints whole.
  void Invalidate() { valid_ = false; }

  // Appends a one-line notice saying the terminal of `rows` x `cols` is too
  // small (a shorter form where the whole does not fit, cut to the width
  // where even that does not); the terminal then shows nothing of the screen.
  void RenderNotice(Row rows, Col cols, std::string& out);

  // Appends what leaves the terminal as a shell expects it: the screen shown
  // stays, scrolling region and attributes reset, cursor visible in its
  // default shape on column 1 of the row below the last row in use.
  void AppendRestore(std::string& out) const;

  // All that AppendRestore's bytes depend on: while it stays the same, so do
  // they, and a caller keeping a copy of them need not build them again.
  struct RestoreKey {
    bool shown = false;  // anything was sent at all
    Row below{0};        // the row the cursor goes to
    Row rows{0};         // the terminal's height
    bool operator==(const RestoreKey&) const = default;
  };
  RestoreKey KeyOfRestore() const;

 private:
  struct Cursor {
    Row row{0};  // 0: unknown
    Col col{0};  // kPastEndCol: at column 80 with the terminal's wrap pending
    bool known() const { return row > Row{0}; }
  };

  enum class Shown { kNothing, kScreen, kNotice };

  void Repaint(const Screen& screen, Row terminal_rows, std::string& out);
  void ReplayWindowOps(const Screen& screen, std::string& out);
  void EraseWindow(std::string& out);
  void ShiftWindow(int rows);
  void DrawChanges(const Screen& screen, std::string& out);
  void DrawCell(Row row, Col col, std::uint8_t code, std::string& out);
  void MoveTo(Row row, Col col, std::string& out);
  void PlaceCursor(const Screen& screen, CursorStyle cursor, std::string& out);
  void AppendShape(int shape, std::string& out) const;
  Row DrawnRows() const;
  Row LastUsedRow() const;  // 0 when every row is blank

  RenderOptions options_;

  // What the terminal shows, as codes with 0 folded into a blank.
  std::array<Screen::Cells, kScreenRows> shadow_{};
  bool valid_ = false;
  Shown shown_ = Shown::kNothing;
  Row terminal_rows_{0};
  Cursor at_;
  std::uint64_t scrolls_seen_ = 0;
  std::uint64_t clears_seen_ = 0;
  int visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int shape_ = -1;    // -1 unknown, else the CursorStyle shape in force (ShapeOf)
};

}  // namespace velquora
