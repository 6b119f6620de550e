// The key decoder: terminal bytes and the time they arrived in, keys out.
// A pure state machine (no descriptor, no clock), so that the lone-Esc rule
// and sequences split across reads are plain table tests.
#pragma once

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
  std::deque<Key> keys_;
  std::string pending_;  // bytes of an undecided sequence or character
  Millis pending_since_{0};
};

}  // namespace velquora
