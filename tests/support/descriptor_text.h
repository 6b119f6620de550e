// What a file descriptor a test gave a program to write on holds, read
// from its start whatever its offset (an anonymous file, a file).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace velquora::support {

inline std::string TextOf(int fd) {
  std::string text;
  char piece[65536];
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, piece, sizeof piece, at);
    if (got <= 0) return text;
    text.append(piece, static_cast<std::size_t>(got));
    at += got;
  }
}

}  // namespace velquora::support
