// The keys the program reads: the terminal's input port and the decoder that
// turns its bytes into keys, built before the console and the keyboard, which
// both use it and never outlive it. The console's closing steps wait here for
// their key; the keyboard reads its lines and polls from here.
#pragma once

#include <optional>
#include <string>

#include "frontend/console/console.h"
#include "frontend/console/ports.h"
#include "frontend/keyboard/key_decoder.h"
#include "frontend/keyboard/key_table.h"
#include "frontend/keyboard/keys.h"

namespace velquora {

class KeySource final : public CloseWait {
 public:
  // How long the closing key wait ignores keys, so that a key already on its
  // way when the program broke off does not end it unseen.
  static constexpr Millis kClosePause{300};

  // `keys`: the terminal's own key strings.
  explicit KeySource(InputPort& input, KeyTable keys = {});
  KeySource(const KeySource&) = delete;
  KeySource& operator=(const KeySource&) = delete;

  // The next key already decided, deciding first what the quiet time ended.
  std::optional<Key> TakeKey();
  // One wait for input, up to when the decoder has something to decide.
  void WaitForMore();
  // Never waits: "" when no key is waiting (or the key yields nothing), one
  // character for an ordinary key, code 0 and the scan code for a special key.
  std::string PollKey();
  // Blocks until PollKey may have something to return: bytes arrived, a
  // pending Esc is decided, or the break key was pressed.
  void AwaitKey();

  bool BreakRequested() { return input_.BreakRequested(); }
  // Throws away the break, every key typed ahead and what is half decoded.
  void DiscardAll();

  // A short pause, keys typed meanwhile discarded, then one key that PollKey
  // would return, or the break key.
  void PauseDiscardAndWaitKey() override;

 private:
  // One wait for input; whatever arrived goes to the decoder.
  void WaitAndFeed(std::optional<Millis> deadline);
  void PauseDiscardingInput(Millis duration);
  // Takes decoded keys up to the first that PollKey would return as text.
  bool TakeKeyWithText();

  InputPort& input_;
  KeyDecoder decoder_;
};

}  // namespace velquora
