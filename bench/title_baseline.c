/* The floor for any program's start-up: write the bytes given as the first
 * argument to standard output in one write, then wait for a key, as a
 * program showing its title would. Nothing else: no terminal modes (the
 * benchmark starts it in a pseudo-terminal already set up as the real
 * program would set it), no allocation, no standard I/O. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* bytes = argv[1];
  size_t left = strlen(bytes);
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, left);
    if (n <= 0) return 1;
    bytes += n;
    left -= (size_t)n;
  }
  char key;
  return read(STDIN_FILENO, &key, 1) == 1 ? 0 : 1;
}
