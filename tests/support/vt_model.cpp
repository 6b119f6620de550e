/*
 * Plays terminal output onto an in-memory grid of characters, so that tests can read back what a
 * screen would show. Feed runs a state machine one byte at a time; its state lives in members, so
 * a sequence may be split between calls. Finished characters go to Print and finished CSI
 * sequences to RunCsi, and both work on the same cursor, scrolling region and pending wrap. Under
 * Vocabulary::kRenderer, unexpected input is also noted for TakeSurprises, but it still takes its
 * effect on the model.
 */
#include "support/vt_model.h"

#include <algorithm>
#include <utility>

#include "common/utf8.h"

namespace velquora::support {
namespace {

constexpr char32_t kBlank = U' ';

}  // namespace

// Needs at least one row, since bottom_ is the zero-based index of the last one.
VtModel::VtModel(int rows, Vocabulary vocabulary)
    : rows_(rows),
      vocabulary_(vocabulary),
      cells_(static_cast<std::size_t>(rows)),
      bottom_(rows - 1) {
  for (auto& row : cells_)
    row.fill(kBlank);
}

void VtModel::Feed(std::string_view bytes) {
  // The position is a member so that Surprise can report it; it counts from the start of the
  // current call, not of the whole stream.
  for (offset_ = 0; offset_ < bytes.size(); ++offset_) {
    const auto byte = static_cast<std::uint8_t>(bytes[offset_]);
    switch (state_) {
      case State::kGround: Ground(byte); break;
      case State::kEsc: Escape(byte); break;
      case State::kCsi: Csi(byte); break;
      case State::kOsc:
      case State::kOscEsc: Osc(byte); break;
      case State::kUtf8: Utf8(byte); break;
    }
  }
}

void VtModel::Ground(std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F) {
    Control(byte);
  } else if (byte < 0x80) {
    Print(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    utf8_ = byte & 0x1F, utf8_left_ = 1, state_ = State::kUtf8;
  } else if ((byte & 0xF0) == 0xE0) {
    utf8_ = byte & 0x0F, utf8_left_ = 2, state_ = State::kUtf8;
  } else if ((byte & 0xF8) == 0xF0) {
    utf8_ = byte & 0x07, utf8_left_ = 3, state_ = State::kUtf8;
  } else {
    Surprise("a byte that starts no UTF-8 character");
    Print(U'\uFFFD');
  }
}

void VtModel::Utf8(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    Surprise("a UTF-8 character cut short");
    // The byte that cut the character short belongs to whatever follows, so it is handled afresh.
    // The state is reset first because Ground may set a new one, as when the byte is an ESC.
    state_ = State::kGround;
    Print(U'\uFFFD');
    Ground(byte);
    return;
  }
  // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
  utf8_ = (utf8_ << 6) | (byte & 0x3F);
  if (--utf8_left_ == 0) {
    state_ = State::kGround;
    Print(utf8_);
  }
}

void VtModel::Control(std::uint8_t byte) {
  switch (byte) {
    case '\r': col_ = 0, wrap_pending_ = false; return;
    case '\n': LineFeed(); return;
    case '\b':
      // Terminals disagree on where a backspace goes from a pending wrap.
      if (wrap_pending_) Surprise("a backspace while a wrap is pending");
      if (col_ > 0) --col_;
      wrap_pending_ = false;
      return;
    case '\a': ++bells_; return;
    case 0x1B: state_ = State::kEsc; return;
    default: break;
  }
  Surprise("control byte " + std::to_string(byte));
  switch (byte) {
    case '\v':
    case '\f': LineFeed(); break;
    // Tab stops lie every 8 columns: column 3 goes to 8, and column 8 to 16.
    case '\t': col_ = std::min(kCols - 1, (col_ / 8 + 1) * 8); break;
    default:  // the rest change nothing on the screen
      break;
  }
}

// xterm's deferred wrap: writing the last column keeps the cursor there, and
// only the next printed character moves to the next line.
void VtModel::Print(char32_t glyph) {
  // LineFeed clears the flag and scrolls if the cursor is on bottom_, so filling the bottom right
  // corner scrolls nothing until another character comes.
  if (wrap_pending_) {
    col_ = 0;
    LineFeed();
  }
  cells_[row_][col_] = glyph;
  if (col_ == kCols - 1) {
    wrap_pending_ = true;
  } else {
    ++col_;
  }
}

// Keeps the column. Only the region's bottom row scrolls; below the region the cursor moves down
// and then stays on the last row.
void VtModel::LineFeed() {
  wrap_pending_ = false;
  if (row_ == bottom_) {
    ScrollUp(top_, bottom_);
  } else if (row_ < rows_ - 1) {
    ++row_;
  }
}

void VtModel::ReverseIndex() {
  if (row_ != top_) {
    if (row_ > 0) --row_;
    return;
  }
  // Copies from the bottom up, so that each row is read before it is overwritten; the other way
  // would repeat the top row all the way down.
  for (int r = bottom_; r > top_; --r)
    cells_[r] = cells_[r - 1];
  cells_[top_].fill(kBlank);
}

void VtModel::ScrollUp(int top, int bottom) {
  for (int r = top; r < bottom; ++r)
    cells_[r] = cells_[r + 1];
  cells_[bottom].fill(kBlank);
}

void VtModel::Escape(std::uint8_t byte) {
  state_ = State::kGround;
  if (byte != '[') Surprise("ESC " + std::to_string(byte) + ", not a CSI");
  switch (byte) {
    case '[':
      // -1 marks a parameter not given. There is at least one entry from the start, which
      // params_.back() in Csi relies on.
      params_.assign(1, -1);
      csi_text_.clear();
      private_ = intermediate_ = false;
      state_ = State::kCsi;
      break;
    case ']': state_ = State::kOsc; break;
    case '7': saved_row_ = row_, saved_col_ = col_; break;
    case '8': MoveTo(saved_row_, saved_col_); break;
    case 'D': LineFeed(); break;
    case 'E':
      col_ = 0;
      LineFeed();
      break;
    case 'M': ReverseIndex(); break;
    default:  // charset choices, keypad modes: nothing to draw
      break;
  }
}

// The string's text is dropped. It ends at BEL or at ESC followed by a backslash; an ESC followed
// by anything else stays inside the string.
void VtModel::Osc(std::uint8_t byte) {
  if (byte == 0x07 || (state_ == State::kOscEsc && byte == '\\')) {
    state_ = State::kGround;
  } else {
    state_ = byte == 0x1B ? State::kOscEsc : State::kOsc;
  }
}

void VtModel::Csi(std::uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x3F) csi_text_ += static_cast<char>(byte);
  if (byte >= '0' && byte <= '9') {
    int& last = params_.back();
    // The first digit replaces the -1 and later ones shift in: "12" gives 1, then 12. In ";5" the
    // first parameter stays -1.
    last = (last < 0 ? 0 : last * 10) + (byte - '0');
  } else if (byte == ';' || byte == ':') {
    params_.push_back(-1);
  } else if (byte >= '<' && byte <= '?') {
    private_ = true;
  } else if (byte >= 0x20 && byte <= 0x2F) {
    intermediate_ = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    RunCsi(static_cast<char>(byte));
  } else {
    Surprise("CSI " + csi_text_ + " broken by byte " + std::to_string(byte));
    state_ = State::kGround;  // a broken sequence: drop it
  }
}

// Zero counts as not given, so CSI 0 A moves up one row just as CSI A does.
int VtModel::Param(std::size_t index, int fallback) const {
  if (index >= params_.size() || params_[index] <= 0) return fallback;
  return params_[index];
}

void VtModel::RunCsi(char final) {
  if (vocabulary_ == Vocabulary::kRenderer && !RendererSends(final))
    Surprise("CSI " + csi_text_ + final);
  // Must come before the switch: the same final byte means something else with a prefix, and CSI ?
  // 1 r must not set the scrolling region.
  if (private_ || intermediate_) {
    RunCursorMode(final);
    return;
  }
  const int n = Param(0, 1);
  switch (final) {
    case 'H':
    // Parameters count from 1 and the members from 0: CSI 5;10 H goes to row_ 4, col_ 9.
    case 'f': MoveTo(Param(0, 1) - 1, Param(1, 1) - 1); break;
    case 'A': MoveTo(std::max(row_ - n, 0), col_); break;
    case 'B': MoveTo(row_ + n, col_); break;
    case 'C': MoveTo(row_, col_ + n); break;
    case 'D': MoveTo(row_, col_ - n); break;
    case 'G': MoveTo(row_, n - 1); break;
    case 'd': MoveTo(n - 1, col_); break;
    case 'J': EraseDisplay(Param(0, 0)); break;
    case 'K': EraseLine(Param(0, 0)); break;
    case 'P': DeleteChars(n); break;
    case '@': InsertChars(n); break;
    case 'X': std::fill_n(cells_[row_].begin() + col_, std::min(n, kCols - col_), kBlank); break;
    case 'r':
      // CSI 3;10 r gives rows 2 to 9, both included. A region of fewer than two rows becomes the
      // whole screen, which also catches a top beyond the last row.
      top_ = Param(0, 1) - 1;
      bottom_ = std::min(Param(1, rows_), rows_) - 1;
      if (top_ >= bottom_) top_ = 0, bottom_ = rows_ - 1;
      MoveTo(0, 0);
      break;
    default:  // attributes, modes, reports: nothing to draw
      break;
  }
}

// The private and intermediate sequences draw nothing; the cursor's own are
// kept, for the tests of a renderer.
void VtModel::RunCursorMode(char final) {
  const bool dec_private = csi_text_.starts_with('?');
  if (dec_private && (final == 'h' || final == 'l')) {
    // One sequence may set several modes, as in CSI ? 7;25 l, so the whole list is searched.
    if (std::find(params_.begin(), params_.end(), 25) != params_.end())
      cursor_visible_ = final == 'h';
  } else if (dec_private && final == 'c') {  // the Linux console's cursor shape
    console_cursor_shape_ = Param(0, 0);
  } else if (final == 'q' && csi_text_.ends_with(' ')) {  // DECSCUSR
    cursor_shape_ = Param(0, 0);
  }
}

// What the renderer sends: moves, the scrolling region, clears, the one
// attribute reset, the cursor's visibility and shape.
bool VtModel::RendererSends(char final) const {
  const bool plain = !private_ && !intermediate_;
  switch (final) {
    case 'H':
    case 'J':
    case 'r': return plain;
    // The text must match exactly: CSI m without the 0 counts as a surprise, though it also resets
    // attributes.
    case 'm': return csi_text_ == "0";
    case 'h':
    case 'l': return csi_text_ == "?25";
    case 'q': return csi_text_.ends_with(' ');
    case 'c': return csi_text_.starts_with('?');
    default: return false;
  }
}

// Moves are held to the screen, not to the scrolling region, and each one cancels a pending wrap.
void VtModel::MoveTo(int row, int col) {
  row_ = std::clamp(row, 0, rows_ - 1);
  col_ = std::clamp(col, 0, kCols - 1);
  wrap_pending_ = false;
}

void VtModel::EraseDisplay(int mode) {
  const int from = mode == 0 ? row_ + 1 : 0;
  const int to = mode == 1 ? row_ - 1 : rows_ - 1;
  for (int r = from; r <= to; ++r)
    cells_[r].fill(kBlank);
  // The loop leaves out the cursor's row in modes 0 and 1, where only part of it is to go; mode 2
  // has already cleared it.
  if (mode != 2) EraseLine(mode);
}

void VtModel::EraseLine(int mode) {
  auto& line = cells_[row_];
  const int from = mode == 0 ? col_ : 0;
  const int to = mode == 1 ? col_ : kCols - 1;
  // Both ends are inclusive, hence the + 1; the cursor's own cell is cleared in either direction.
  std::fill(line.begin() + from, line.begin() + to + 1, kBlank);
}

void VtModel::DeleteChars(int count) {
  auto& line = cells_[row_];
  // Without this limit a large count would reach past the end of the row.
  count = std::min(count, kCols - col_);
  std::copy(line.begin() + col_ + count, line.end(), line.begin() + col_);
  std::fill(line.end() - count, line.end(), kBlank);
}

void VtModel::InsertChars(int count) {
  auto& line = cells_[row_];
  count = std::min(count, kCols - col_);
  // The cells move right over themselves, so they are copied from the end; the last count cells
  // fall off the row.
  std::copy_backward(line.begin() + col_, line.end() - count, line.end());
  std::fill_n(line.begin() + col_, count, kBlank);
}

// Rows count from 1 here, and one off the screen makes at() throw. Trailing blanks are cut, so
// printed spaces at the end look the same as untouched cells.
std::string VtModel::RowText(int row) const {
  const auto& line = cells_.at(static_cast<std::size_t>(row - 1));
  int end = kCols;
  while (end > 0 && line[end - 1] == kBlank)
    --end;
  std::string text;
  for (int c = 0; c < end; ++c)
    AppendUtf8(text, line[c]);
  return text;
}

// Looks at one row at a time, so text wrapped onto the next row is not found.
bool VtModel::Contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

int VtModel::NonBlankCells() const {
  int count = 0;
  for (const auto& line : cells_)
    count += static_cast<int>(
        std::count_if(line.begin(), line.end(), [](char32_t c) { return c != kBlank; }));
  return count;
}

std::string VtModel::Dump() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row)
    text += RowText(row) + "\n";
  return text;
}

std::vector<std::string> VtModel::TakeSurprises() {
  // Leaves the list empty, so the next call returns only what came after this one.
  return std::exchange(surprises_, {});
}

void VtModel::Surprise(const std::string& what) {
  if (vocabulary_ == Vocabulary::kRenderer)
    surprises_.push_back(what + " at " + std::to_string(offset_));
}

}  // namespace velquora::support
