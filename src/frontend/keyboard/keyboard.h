// Everything the program reads from the keyboard: prompted input with the
// line editor, key polling, and the break key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/console/console.h"
#include "frontend/console/input_item.h"
#include "frontend/keyboard/key_source.h"
#include "frontend/keyboard/keys.h"

namespace velquora {

class Keyboard {
 public:
  // `keys` outlives the keyboard; the console's closing steps wait on it too.
  Keyboard(Console& console, KeySource& keys) : console_(console), keys_(keys) {}

  // The prompt, "? ", one line read; returns its one item. More than one
  // item: "Redo from start" and the prompt again.
  std::string PromptedInput(std::string_view prompt);
  // The prompt alone; returns the whole line as typed.
  std::string PromptedLineInput(std::string_view prompt);
  // Waits for a key KeySource::PollKey returns, and discards it; the break
  // key ends the program instead. Between polls the screen is shown and the
  // wait blocks, so it costs no CPU.
  void AwaitAnyKey();
  // Ends the program with the break sequence when the break key was pressed.
  void BreakCheck();

  // Reads one line with the line editor, echoing it at the cursor.
  std::string ReadLine();

 private:
  // The next key for the line editor, waiting without limit; breaks are
  // checked all the while.
  Key NextEditKey();
  [[noreturn]] void BreakSequence();

  Console& console_;
  KeySource& keys_;
};

}  // namespace velquora
