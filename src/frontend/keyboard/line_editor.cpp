#include "frontend/keyboard/line_editor.h"

#include <algorithm>
#include <optional>

namespace velquora {
namespace {

// Words for the word moves are ASCII letters and digits only; every other
// code, accented letters included, separates words.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsFunctionKey(std::uint8_t scan) {
  return (scan >= scan::kF1 && scan <= scan::kF10) || scan == scan::kF11 || scan == scan::kF12;
}

// Control characters that edit as a special key does: the older keyboards'
// spellings of the cursor and erase keys.
struct ControlAlias {
  std::uint8_t code;
  std::uint8_t scan;
};
constexpr ControlAlias kControlAliases[] = {
    {chars::kCtrlRightBracket, scan::kLeft},
    {chars::kCtrlBackslash, scan::kRight},
    {chars::kCtrlK, scan::kHome},
    {chars::kCtrlN, scan::kEnd},
    {chars::kCtrlB, scan::kCtrlLeft},
    {chars::kCtrlF, scan::kCtrlRight},
    {chars::kCtrlE, scan::kCtrlEnd},
    {chars::kCtrlR, scan::kIns},
};

std::optional<std::uint8_t> AliasedScan(std::uint8_t code) {
  for (const ControlAlias& alias : kControlAliases) {
    if (alias.code == code) return alias.scan;
  }
  return std::nullopt;
}

}  // namespace

EditOutcome LineEditor::Apply(Key key) {
  switch (key.kind) {
    case Key::Kind::kChar: return ApplyChar(key.code);
    case Key::Kind::kGlyph: return TypeChars(1, static_cast<char>(key.code));
    case Key::Kind::kSpecial: return ApplySpecial(key.code);
    case Key::Kind::kNone: return EditOutcome::kBell;
  }
  return EditOutcome::kBell;
}

// Control characters without an editing meaning (Ctrl+A, Ctrl+D, ...) fall
// through to the default and are typed like any other character.
EditOutcome LineEditor::ApplyChar(std::uint8_t code) {
  if (std::optional<std::uint8_t> scan = AliasedScan(code)) return ApplySpecial(*scan);
  switch (code) {
    case chars::kEnter: return Accept();
    case chars::kBackspace: return DeleteBeforeCursor();
    case chars::kEsc:
    case chars::kCtrlU: return EraseLine();
    case chars::kTab: return TabToNextStop();
    case chars::kCtrlJ: return DoNothing(/*insert_off=*/true);
    case chars::kCtrlC: return EditOutcome::kBreak;
    // Ctrl+T would toggle a legend of function-key assignments; there are
    // none to show, so it is refused.
    case chars::kCtrlT:
    case chars::kCtrlG:
    case chars::kCtrlL:
    case chars::kCtrlCaret:
    case chars::kCtrlUnderscore: return EditOutcome::kBell;
    default: return TypeChars(1, static_cast<char>(code));
  }
}

EditOutcome LineEditor::ApplySpecial(std::uint8_t scan) {
  switch (scan) {
    case scan::kDel: return DeleteAtCursor();
    case scan::kLeft: return MoveLeft();
    case scan::kRight: return MoveRight();
    case scan::kHome: return MoveHome();
    case scan::kEnd: return MoveEnd();
    case scan::kCtrlLeft: return MoveWordLeft();
    case scan::kCtrlRight: return MoveWordRight();
    case scan::kCtrlEnd: return EraseToEnd();
    case scan::kIns: return ToggleInsert();
    default:
      // Plain function keys are silently ignored; every other special key
      // (arrows up and down, paging, Alt and modified keys, Ctrl+@) beeps.
      return IsFunctionKey(scan) ? DoNothing(/*insert_off=*/false) : EditOutcome::kBell;
  }
}

// Places `count` copies of `c` as typed: over the line in overwrite mode,
// into it in insert mode. Refused whole when the line would grow too long;
// overwriting inside a full line is still allowed.
EditOutcome LineEditor::TypeChars(std::size_t count, char c) {
  std::size_t new_length =
      insert_mode_ ? line_.size() + count : std::max(line_.size(), position_ + count);
  if (new_length > kMaxLength) return EditOutcome::kBell;
  if (insert_mode_) {
    line_.insert(position_, count, c);
  } else {
    line_.replace(position_, std::min(count, line_.size() - position_), count, c);
  }
  position_ += count;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::Accept() {
  insert_mode_ = false;
  return EditOutcome::kAccept;
}

// At position 0 of a non-empty line Backspace deletes the first character,
// as the original editor did, instead of doing nothing.
EditOutcome LineEditor::DeleteBeforeCursor() {
  if (line_.empty()) return EditOutcome::kContinue;
  if (position_ == 0) {
    line_.erase(0, 1);
  } else {
    --position_;
    line_.erase(position_, 1);
  }
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::DeleteAtCursor() {
  if (position_ < line_.size()) line_.erase(position_, 1);
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::MoveLeft() {
  insert_mode_ = false;
  if (position_ > 0) --position_;
  return EditOutcome::kContinue;
}

// At the end of the line Right grows it by a blank, so the cursor can be
// moved out past the typed text.
EditOutcome LineEditor::MoveRight() {
  if (position_ == line_.size()) {
    if (line_.size() >= kMaxLength) return EditOutcome::kBell;
    line_.push_back(' ');
  }
  ++position_;
  insert_mode_ = false;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::MoveHome() {
  insert_mode_ = false;
  position_ = 0;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::MoveEnd() {
  insert_mode_ = false;
  position_ = line_.size();
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::MoveWordLeft() {
  insert_mode_ = false;
  while (position_ > 0 && !IsWordChar(line_[position_ - 1]))
    --position_;
  while (position_ > 0 && IsWordChar(line_[position_ - 1]))
    --position_;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::MoveWordRight() {
  insert_mode_ = false;
  while (position_ < line_.size() && IsWordChar(line_[position_]))
    ++position_;
  while (position_ < line_.size() && !IsWordChar(line_[position_]))
    ++position_;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::EraseToEnd() {
  insert_mode_ = false;
  line_.erase(position_);
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::EraseLine() {
  insert_mode_ = false;
  line_.clear();
  position_ = 0;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::ToggleInsert() {
  insert_mode_ = !insert_mode_;
  return EditOutcome::kContinue;
}

EditOutcome LineEditor::TabToNextStop() {
  return TypeChars(kTabStop - position_ % kTabStop, ' ');
}

EditOutcome LineEditor::DoNothing(bool insert_off) {
  if (insert_off) insert_mode_ = false;
  return EditOutcome::kContinue;
}

}  // namespace velquora
