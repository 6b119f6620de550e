// Text written as it is made: appended to a buffer that is handed on each
// time a piece has gathered, so that a long output never stands whole in
// memory.
#pragma once

#include <string>

namespace velquora {

class TextStream {
 public:
  virtual ~TextStream() = default;
  // The text still to be written: append to it.
  virtual std::string& out() = 0;
  // Writes what has gathered once it fills a piece; false once a write has
  // failed, after which nothing more is worth making.
  virtual bool FlushIfFull() = 0;
};

}  // namespace velquora
