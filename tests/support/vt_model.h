// A model of an xterm-like terminal 80 columns wide: enough of the control
// sequences that full-screen programs send (cursor moves, erases, the
// scrolling region, deletion and insertion of characters, the cursor's
// visibility and shape) to know what the screen shows after any number of
// bytes, fed in pieces of any size. It keeps xterm's behaviours that matter
// to a renderer: the wrap left pending after the last column, the scrolling
// region, DECSTBM homing the cursor. Attributes and other modes are parsed
// and ignored.
//
// The renderer's own tests want more: anything it has no reason to send
// must fail them, so a stray byte cannot pass unnoticed. With the renderer's
// vocabulary the model notes each such byte or sequence as a surprise (and
// still acts on it as a terminal would).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velquora::support {

class VtModel {
 public:
  static constexpr int kCols = 80;
  static constexpr int kDefaultRows = 25;

  enum class Vocabulary {
    kAny,       // whatever a terminal program may send
    kRenderer,  // the few sequences our renderer sends; the rest are surprises
  };

  explicit VtModel(int rows = kDefaultRows, Vocabulary vocabulary = Vocabulary::kAny);

  void Feed(std::string_view bytes);

  int Rows() const { return rows_; }
  // Row `row` (1-based) as UTF-8, trailing blanks removed.
  std::string RowText(int row) const;
  bool Contains(std::string_view text) const;
  // Cells that show something other than a blank: the least any program
  // must send to draw this screen.
  int NonBlankCells() const;
  std::string Dump() const;

  int CursorRow() const { return row_ + 1; }
  int CursorCol() const { return col_ + 1; }
  bool WrapPending() const { return wrap_pending_; }
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }                 // DECSCUSR's number
  int ConsoleCursorShape() const { return console_cursor_shape_; }  // the Linux console's
  int Bells() const { return bells_; }
  // Whether the bytes so far end inside an escape sequence or a character.
  bool MidSequence() const { return state_ != State::kGround; }
  // What the renderer's vocabulary did not expect since the last call, each
  // with its offset in the Feed that brought it.
  std::vector<std::string> TakeSurprises();

 private:
  enum class State { kGround, kEsc, kCsi, kOsc, kOscEsc, kUtf8 };
  using Line = std::array<char32_t, kCols>;

  void Ground(std::uint8_t byte);
  void Escape(std::uint8_t byte);
  void Csi(std::uint8_t byte);
  void Osc(std::uint8_t byte);
  void Utf8(std::uint8_t byte);
  void Control(std::uint8_t byte);
  void Print(char32_t glyph);
  void LineFeed();
  void ReverseIndex();
  void ScrollUp(int top, int bottom);
  void RunCsi(char final);
  void RunCursorMode(char final);
  bool RendererSends(char final) const;
  void EraseDisplay(int mode);
  void EraseLine(int mode);
  void DeleteChars(int count);
  void InsertChars(int count);
  void MoveTo(int row, int col);
  int Param(std::size_t index, int fallback) const;
  void Surprise(const std::string& what);

  int rows_;
  Vocabulary vocabulary_;
  std::vector<Line> cells_;
  // 0-based cursor and scrolling region.
  int row_ = 0;
  int col_ = 0;
  bool wrap_pending_ = false;
  int top_ = 0;
  int bottom_;
  int saved_row_ = 0;
  int saved_col_ = 0;
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
  int console_cursor_shape_ = 0;
  int bells_ = 0;

  State state_ = State::kGround;
  std::string csi_text_;  // between CSI and its final byte
  std::vector<int> params_;
  bool private_ = false;
  bool intermediate_ = false;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;

  std::size_t offset_ = 0;  // of the byte being fed, in its Feed
  std::vector<std::string> surprises_;
};

}  // namespace velquora::support
