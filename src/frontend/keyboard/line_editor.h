// The line editor's state and its keys: one small function per editing key
// behind one dispatch. It never draws; the keyboard echoes what changed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/console/input_item.h"
#include "frontend/keyboard/keys.h"

namespace velquora {

// A key that changes nothing can still give kContinue, such as Delete at the end of the line;
// kBell is for a key that was refused.
enum class EditOutcome { kContinue, kAccept, kBreak, kBell };

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = kMaxAnswerLength;
  static constexpr std::size_t kTabStop = 8;

  LineEditor() = default;
  // The position is cut to the length of line_, not of the moved-from argument, which works
  // because line_ is declared, and so set, before position_. Position 9 with "abc" becomes 3.
  LineEditor(std::string line, std::size_t position, bool insert_mode)
      : line_(std::move(line)),
        position_(std::min(position, line_.size())),
        insert_mode_(insert_mode) {}

  EditOutcome Apply(Key key);

  const std::string& line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  EditOutcome ApplyChar(std::uint8_t code);
  EditOutcome ApplySpecial(std::uint8_t scan);

  EditOutcome TypeChars(std::size_t count, char c);
  EditOutcome Accept();
  EditOutcome DeleteBeforeCursor();
  EditOutcome DeleteAtCursor();
  EditOutcome MoveLeft();
  EditOutcome MoveRight();
  EditOutcome MoveHome();
  EditOutcome MoveEnd();
  EditOutcome MoveWordLeft();
  EditOutcome MoveWordRight();
  EditOutcome EraseToEnd();
  EditOutcome EraseLine();
  EditOutcome ToggleInsert();
  // Types blanks up to the next multiple of kTabStop: from position 10, 8 - 10 % 8 = 6 blanks lead
  // to 16. In overwrite mode they replace the text there.
  EditOutcome TabToNextStop();
  EditOutcome DoNothing(bool insert_off);

  std::string line_;  // code-page-437 codes
  // Stays within 0 to line_.size(); at line_.size() the cursor is just past the last character.
  std::size_t position_ = 0;
  bool insert_mode_ = false;
};

}  // namespace velquora
