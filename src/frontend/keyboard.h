// Everything the program reads from the keyboard: prompted input with the
// line editor, key polling, and the break key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/console.h"
#include "frontend/key_decoder.h"
#include "frontend/ports.h"

namespace velquora {

class Keyboard : public CloseWait {
 public:
  Keyboard(Console& console, InputPort& input);

  // The prompt, "? ", one line read; returns its one item. More than one
  // item: "Redo from start" and the prompt again.
  std::string PromptedInput(std::string_view prompt);
  // The prompt alone; returns the whole line as typed.
  std::string PromptedLineInput(std::string_view prompt);
  // Never waits: "" when no key is waiting (or the key yields nothing), one
  // character for an ordinary key, code 0 and the scan code for a special key.
  std::string PollKey();
  // Blocks until PollKey may have something to return: bytes arrived, a
  // pending Esc is decided, or the break key was pressed.
  void AwaitKey();
  // Ends the program with the break sequence when the break key was pressed.
  void BreakCheck();

  // Reads one line with the line editor, echoing it at the cursor.
  std::string ReadLine();

  void PauseDiscardAndWaitKey() override;

 private:
  Console& console_;
  InputPort& input_;
  KeyDecoder decoder_;
};

}  // namespace velquora
