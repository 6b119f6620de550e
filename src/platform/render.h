// The renderer: turns the screen model into the bytes that make a VT-style
// terminal show it. It does no I/O; it keeps a shadow of what the terminal
// shows, so that after the first full repaint only what changed is sent.
//
// Escape sequences it emits (CSI is ESC [):
//   CSI r ; CSI 1;24 r      reset the scrolling region / confine it to rows 1-24
//   CSI H ; CSI r;c H       cursor home / cursor to row r, column c
//   CSI 2J ; CSI J          erase the whole display / from the cursor to its end
//   CSI 0m                  attributes back to normal
//   CSI ?25l ; CSI ?25h     hide / show the cursor (DECTCEM)
//   CSI 0 SP q              cursor in the terminal's default shape
//   CSI 1 SP q ; CSI 3 SP q blinking block / blinking underline (DECSCUSR)
//   CR, LF                  column 1 / next row, scrolling at the region's bottom
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/ports.h"
#include "frontend/screen.h"

namespace velquora {

inline constexpr int kMinTerminalRows = 24;
inline constexpr int kMinTerminalCols = 80;

class Renderer {
 public:
  // Appends to `out` what makes a terminal of `terminal_rows` rows (at least
  // 24) show `screen` with the cursor drawn as `cursor`. The first call, the
  // first after Invalidate() and a change of `terminal_rows` repaint whole.
  void Render(const Screen& screen, CursorStyle cursor, int terminal_rows, std::string& out);

  // Forgets what the terminal shows: the next Render repaints whole.
  void Invalidate() { valid_ = false; }

  // Appends a one-line notice saying the terminal of `rows` x `cols` is too
  // small; the terminal then shows nothing of the screen.
  void RenderNotice(int rows, int cols, std::string& out);

  // Appends what leaves the terminal as a shell expects it: the screen shown
  // stays, scrolling region and attributes reset, cursor visible in its
  // default shape on column 1 of the row below the last row in use.
  void AppendRestore(std::string& out) const;

  // The notice's text, e.g. for standard error.
  static std::string NoticeText(int rows, int cols);

 private:
  struct Cursor {
    int row = 0;  // 0: unknown
    int col = 0;  // kPastEndCol: at column 80 with the terminal's wrap pending
  };

  enum class Shown { kNothing, kScreen, kNotice };

  void Repaint(const Screen& screen, int terminal_rows, std::string& out);
  void ReplayWindowOps(const Screen& screen, std::string& out);
  void EraseWindow(std::string& out);
  void ShiftWindow(int rows);
  void DrawChanges(const Screen& screen, std::string& out);
  void DrawCell(int row, int col, std::uint8_t code, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  void PlaceCursor(const Screen& screen, CursorStyle cursor, std::string& out);
  int DrawnRows() const;
  int LastUsedRow() const;

  // What the terminal shows, as codes with 0 folded into a blank.
  std::array<std::array<std::uint8_t, kScreenCols>, kScreenRows> shadow_{};
  bool valid_ = false;
  Shown shown_ = Shown::kNothing;
  int terminal_rows_ = 0;
  int notice_rows_ = 0;  // rows the size notice covers while it is shown
  Cursor at_;
  std::uint64_t scrolls_seen_ = 0;
  std::uint64_t clears_seen_ = 0;
  int visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  int shape_ = -1;    // -1 unknown, else the DECSCUSR parameter in force
};

}  // namespace velquora
