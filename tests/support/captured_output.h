// What a piece of code writes on one of the process's descriptors (standard
// error, say), taken from a temporary file put in its place meanwhile.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace velquora::support {

inline std::string Captured(int fd, const std::function<void()>& write) {
  std::FILE* file = std::tmpfile();
  const int saved = dup(fd);
  dup2(fileno(file), fd);
  write();
  dup2(saved, fd);
  close(saved);
  std::string text;
  std::rewind(file);
  char piece[4096];
  for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
    text.append(piece, got);
  std::fclose(file);
  return text;
}

}  // namespace velquora::support
