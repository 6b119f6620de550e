// The key decoder: terminal bytes and the time they arrived in, keys out.
// A pure state machine (no descriptor, no clock), so that the rules of time
// and sequences split across reads are plain table tests. The terminal's own
// key strings come in as a KeyTable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/console/ports.h"
#include "frontend/keyboard/key_table.h"
#include "frontend/keyboard/keys.h"

namespace velquora {

class KeyDecoder {
 public:
  // Bytes that come after this long without input never continue what came
  // before: a lone ESC is then the Esc key, and an unfinished sequence or
  // string is one key that yields nothing. So no key press can swallow the
  // keys typed after it.
  static constexpr Millis kQuietTime{50};
  // The longest escape sequence kept in memory; a longer one is still
  // consumed to its end, and yields a key that yields nothing.
  static constexpr std::size_t kMaxSequence = 256;

  explicit KeyDecoder(KeyTable table = {}) : table_(std::move(table)) {}

  // Takes bytes that arrived at `now` (first deciding whatever the quiet
  // time has ended).
  void Feed(std::string_view bytes, Millis now);
  // Ends what is pending once the quiet time after its last byte is over.
  void Expire(Millis now);
  // When Expire has something to decide, if anything is pending. Expire at
  // that moment always decides it, so a wait until the deadline never
  // returns to find the same deadline still ahead.
  std::optional<Millis> Deadline() const;
  // The next decoded key, in arrival order.
  std::optional<Key> Next();
  bool HasKey() const { return !keys_.empty(); }
  // Forgets decoded keys and partial sequences (type-ahead thrown away).
  void Clear();

 private:
  // What the bytes so far are the start of.
  enum class State : std::uint8_t {
    kGround,     // nothing pending
    kEsc,        // ESC (or ESC ESC): Esc, Alt+key or a sequence, decided by what follows
    kCsi,        // ESC [ and its parameter and intermediate bytes
    kSs3,        // ESC O and its parameter and intermediate bytes
    kConsoleF,   // ESC [ [: Linux console F1-F5
    kMouse,      // ESC [ M: three raw bytes of a legacy mouse report follow
    kCsiO,       // ESC [ O: a focus report, or digits, semicolons and a letter follow
    kString,     // ESC ], ESC P, ESC _: a string up to BEL or ESC backslash
    kStringEsc,  // an ESC inside a string: its terminator, if a backslash follows
    kUtf8,       // a multi-byte UTF-8 character still missing bytes
  };

  void Step(std::uint8_t byte, Millis now);
  void StepGround(std::uint8_t byte);
  void StepEsc(std::uint8_t byte, Millis now);
  void StepSequence(std::uint8_t byte, Millis now);
  void StepConsoleF(std::uint8_t byte, Millis now);
  void StepMouse(std::uint8_t byte, Millis now);
  void StepCsiO(std::uint8_t byte, Millis now);
  void StepString(std::uint8_t byte, Millis now);
  void StepStringEsc(std::uint8_t byte, Millis now);
  void StepUtf8(std::uint8_t byte, Millis now);
  bool StartUtf8(std::uint8_t lead, bool after_esc);

  void Append(std::uint8_t byte);
  // The sequence without the ESC that adds Alt to it.
  std::string_view Body() const;
  // The terminal's own key whose string the bytes so far complete.
  std::optional<Key> TableKeyEndingHere() const;
  // Ends the sequence whose final byte has come.
  void Complete();
  Key SequenceKey() const;
  // What is pending, cut short by the quiet time.
  Key UnfinishedKey() const;

  // Ends what is pending with `key`.
  void Finish(Key key);
  // Forgets what is pending: nothing half decoded, no Alt prefix.
  void ToGround();
  // Ends what is pending as malformed, then decodes `byte` afresh.
  void Abort(std::uint8_t byte, Millis now);

  KeyTable table_;
  std::deque<Key> keys_;
  State state_ = State::kGround;
  Millis last_byte_{0};    // when the last byte arrived
  std::string sequence_;   // the pending escape sequence from its first ESC
  bool alt_ = false;       // it began ESC ESC: the key of the rest, with Alt
  bool overflow_ = false;  // the sequence outgrew kMaxSequence
  int mouse_left_ = 0;     // raw bytes of a legacy mouse report still to come
  char32_t utf8_value_ = 0;
  int utf8_length_ = 0;    // bytes of the character, lead included
  int utf8_left_ = 0;      // continuation bytes still to come
  bool utf8_alt_ = false;  // the character follows an ESC (Alt with a non-ASCII key)
};

}  // namespace velquora
