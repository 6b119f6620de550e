// The floor for velquora's own start-up: what any program under its two
// constraints must do before its title can show. It loads the same shared
// libraries (the system's C++ runtime and the terminfo library, linked as
// the program links them), reads the terminal's entry with setupterm, puts
// the terminal in the same raw mode, writes the bytes given as the first
// argument in one write and waits for a key. Nothing else: no key table, no
// signal handlers, no allocation of its own. It puts the settings back
// before it ends, so that the pseudo-terminal is left as it was found.
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace {

bool WriteAll(const char* bytes, std::size_t left) {
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, bytes, left);
    if (n <= 0) return false;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The program's own raw mode, flag for flag.
termios Raw(termios mode) {
  mode.c_iflag &= ~tcflag_t{IXON | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | BRKINT};
  mode.c_oflag &= ~tcflag_t{OPOST};
  mode.c_lflag &= ~tcflag_t{ICANON | ECHO | ECHONL | ISIG | IEXTEN};
  mode.c_cflag = (mode.c_cflag & ~tcflag_t{CSIZE}) | CS8;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return 1;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  const termios raw = Raw(saved);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return 1;
  const bool shown = WriteAll(argv[1], std::strlen(argv[1]));
  char key = 0;
  const bool read_key = shown && read(STDIN_FILENO, &key, 1) == 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return read_key ? 0 : 1;
}
