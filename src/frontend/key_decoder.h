// The key decoder: terminal bytes and the time they arrived in, keys out.
// A pure state machine (no descriptor, no clock), so that the lone-Esc rule
// and sequences split across reads are plain table tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/keys.h"
#include "frontend/ports.h"

namespace velquora {

class KeyDecoder {
 public:
  // An Esc with nothing after it for this long is the Esc key.
  static constexpr Millis kEscTimeout{50};
  // The longest escape sequence kept in memory; a longer one is still
  // consumed to its end, and yields a key that yields nothing.
  static constexpr std::size_t kMaxSequence = 256;

  // Takes bytes that arrived at `now` (first deciding a pending Esc whose
  // time is up).
  void Feed(std::string_view bytes, Millis now);
  // Decides a pending lone Esc once its time is up.
  void Expire(Millis now);
  // When Expire has something to decide, if anything is pending.
  std::optional<Millis> Deadline() const;
  // The next decoded key, in arrival order.
  std::optional<Key> Next();
  bool HasKey() const { return !keys_.empty(); }
  // Forgets decoded keys and partial sequences (type-ahead thrown away).
  void Clear();

 private:
  // What the bytes so far are the start of.
  enum class State : std::uint8_t {
    kGround,    // nothing pending
    kEsc,       // ESC: the Esc key, Alt+key or a sequence, decided by what follows
    kCsi,       // ESC [ and its parameter and intermediate bytes
    kSs3,       // ESC O and its parameter and intermediate bytes
    kConsoleF,  // ESC [ [: Linux console F1-F5
    kMouse,     // ESC [ M: three raw bytes of a legacy mouse report follow
    kString,    // ESC ]: an operating-system string, up to BEL or ESC
    kUtf8,      // a multi-byte UTF-8 character still missing bytes
  };

  void Step(std::uint8_t byte, Millis now);
  void StepGround(std::uint8_t byte, Millis now);
  void StepEsc(std::uint8_t byte, Millis now);
  void StepSequence(std::uint8_t byte, Millis now);
  void StepConsoleF(std::uint8_t byte, Millis now);
  void StepMouse();
  void StepString(std::uint8_t byte, Millis now);
  void StepUtf8(std::uint8_t byte, Millis now);
  bool StartUtf8(std::uint8_t lead, bool after_esc);
  void EnterSequence(State state);

  // Ends what is pending with `key`.
  void Finish(Key key);
  // Ends what is pending as malformed, then decodes `byte` afresh.
  void Abort(std::uint8_t byte, Millis now);

  std::deque<Key> keys_;
  State state_ = State::kGround;
  Millis pending_since_{0};  // when the ESC of state kEsc arrived
  std::string pending_;      // parameter and intermediate bytes of a sequence
  bool overflow_ = false;    // the sequence outgrew kMaxSequence
  int mouse_left_ = 0;       // raw bytes of a legacy mouse report still to come
  char32_t utf8_value_ = 0;
  int utf8_length_ = 0;    // bytes of the character, lead included
  int utf8_left_ = 0;      // continuation bytes still to come
  bool utf8_alt_ = false;  // the character follows an ESC (Alt with a non-ASCII key)
};

}  // namespace velquora
