// e2e_pty_relay: runs a program in a pseudo-terminal of its own, 80x25, and
// passes the bytes between it and the terminal the relay runs in, keeping a
// copy of both directions: what the terminal sent (its keys) and what the
// program wrote (its screen). The emulator tests start a real terminal
// emulator on it, so that they see exactly the bytes each emulator sends for
// a key and what the program made of them.
//
//   e2e_pty_relay KEYS_FILE SCREEN_FILE PIDS_FILE PROGRAM [ARG...]
//
// PIDS_FILE gets "RELAY_PID PROGRAM_PID TERM" once the program runs, so that
// the test can end both whatever the emulator does, and knows the type the
// emulator gave. The relay ends when the
// program does or when its own terminal goes away.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

int OpenLog(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
}

// Copies what `from` has to `to` and to `log`; false once `from` is done.
bool Pass(int from, int to, int log) {
  char buffer[4096];
  const ssize_t got = read(from, buffer, sizeof buffer);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) return false;
  const auto size = static_cast<std::size_t>(got);
  WriteAll(log, buffer, size);
  return WriteAll(to, buffer, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s KEYS_FILE SCREEN_FILE PIDS_FILE PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  const int keys_log = OpenLog(argv[1]);
  const int screen_log = OpenLog(argv[2]);
  if (keys_log < 0 || screen_log < 0) {
    std::perror("e2e_pty_relay: log");
    return 2;
  }
  // The emulator's terminal passes every byte as it comes: the program
  // inside sets its own terminal's modes.
  termios outer{};
  if (tcgetattr(STDIN_FILENO, &outer) == 0) {
    cfmakeraw(&outer);
    tcsetattr(STDIN_FILENO, TCSANOW, &outer);
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("e2e_pty_relay: forkpty");
    return 2;
  }
  if (child == 0) {
    execvp(argv[4], argv + 4);
    std::perror("e2e_pty_relay: exec");
    _exit(127);
  }
  const char* term = std::getenv("TERM");
  const std::string pids = std::to_string(getpid()) + " " + std::to_string(child) + " " +
                           (term && *term ? term : "-") + "\n";
  const int pids_file = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (pids_file >= 0) {
    WriteAll(pids_file, pids.data(), pids.size());
    close(pids_file);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {master, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0 && !Pass(master, STDOUT_FILENO, screen_log)) break;
    if (fds[0].revents != 0 && !Pass(STDIN_FILENO, master, keys_log)) break;
  }
  close(master);  // the program's terminal hangs up, if it still runs
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
