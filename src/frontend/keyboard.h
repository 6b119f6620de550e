// Everything the program reads from the keyboard: prompted input with the
// line editor, key polling, and the break key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/console.h"
#include "frontend/input_item.h"
#include "frontend/key_source.h"
#include "frontend/keys.h"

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
  // Never waits: "" when no key is waiting (or the key yields nothing), one
  // character for an ordinary key, code 0 and the scan code for a special key.
  std::string PollKey() { return keys_.PollKey(); }
  // Shows the screen, then blocks until PollKey may have something to
  // return: bytes arrived, a pending Esc is decided, or the break key was
  // pressed.
  void AwaitKey();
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
