// The line editor's state and its keys: one small function per editing key
// behind one dispatch. It never draws; the keyboard echoes what changed.
#pragma once

#include <cstddef>
#include <string>

#include "frontend/keys.h"

namespace velquora {

enum class EditOutcome { kContinue, kAccept, kBreak, kBell };

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  LineEditor() = default;
  LineEditor(std::string line, std::size_t position, bool insert_mode)
      : line_(std::move(line)), position_(position), insert_mode_(insert_mode) {}

  EditOutcome Apply(Key key);

  const std::string& line() const { return line_; }
  std::size_t position() const { return position_; }
  bool insert_mode() const { return insert_mode_; }

 private:
  std::string line_;  // code-page-437 codes
  std::size_t position_ = 0;
  bool insert_mode_ = false;
};

}  // namespace velquora
