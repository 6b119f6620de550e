// End-to-end harness: the real binary in a private, detached tmux server of
// 80x25. Tests poll the screen until what they expect appears (with a
// deadline, printing the last screen when it does not), never on bare sleeps.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/position.h"

namespace velquora::e2e {

#ifdef VELQUORA_BINARY
// The binary under test: the one just built, unless VELQUORA_BINARY in the
// environment names another (an installed copy, say).
inline std::string ProgramUnderTest() {
  const char* chosen = std::getenv("VELQUORA_BINARY");
  return chosen && *chosen ? chosen : VELQUORA_BINARY;
}
#endif

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs argv without a shell and returns its exit status and standard output.
CommandResult RunCommand(const std::vector<std::string>& argv);

// Starts `sh -c script` in a session of its own, its input from the file
// `input` and its output thrown away; its pid, or 0 when it could not start.
pid_t SpawnSessionShell(const std::string& script, const std::string& input);

// A fresh temporary folder, removed with its contents at destruction, and,
// unless told otherwise, also when the test process is killed.
class TempDir {
 public:
  explicit TempDir(bool removed_if_killed = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

// How a test runs `program` as an ordinary user: root may write anything and
// no process-count limit binds it, so tests of refusals and limits drop to
// the user nobody. The build may lie in a folder that no other user may
// enter (root's home, a mktemp -d folder), so the program is copied into
// `dir` first. For any other user, the program itself and no prefix.
struct OrdinaryUserRun {
  std::string prefix;   // the words that go before the program in a shell command
  std::string program;  // the path to run
  std::string refusal;  // why it cannot be done here; empty when it can
};
OrdinaryUserRun AsOrdinaryUser(const std::string& program, const TempDir& dir);

struct CursorState {
  int row = 0;  // 1-based
  int col = 0;  // 1-based
  bool visible = false;
};

class TmuxSession {
 public:
  using Env = std::map<std::string, std::string>;

  // Starts `program` with `args` under `sh`, in a fixed environment plus
  // `env`. The wrapper records `stty -g` before and after and the exit status.
  // With `record`, every byte the program writes is kept (Output()), from
  // its first on: the program starts only once the recording runs.
  TmuxSession(const std::string& program, const Env& env = {}, int cols = 80, int rows = 25,
              bool record = false);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The pane as `capture-pane -p` prints it: one line per row.
  std::string Screen();
  std::vector<std::string> Rows();  // exactly `rows` entries, trailing blanks trimmed
  std::string Row(int row);         // 1-based
  CursorState Cursor();

  // Polls the screen until `done` holds; false (and the last screen added to
  // the test's failure output) when the deadline passes.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool WaitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool WaitForRow(int row, std::string_view text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

  void Type(std::string_view literal);     // send-keys -l
  void SendBytes(std::string_view bytes);  // send-keys -H: exactly these bytes, in one burst
  void Keys(const std::vector<std::string>& names);
  void Enter() { Keys({"Enter"}); }
  void TypeLine(std::string_view literal) {
    Type(literal);
    Enter();
  }
  // The window resized to `rows` x `cols`.
  void Resize(velquora::Row rows, velquora::Col cols);

  // The program's process (the child of the wrapper shell), or 0 once gone.
  int ProgramPid();
  // Sends `sig` to the program; false when it is gone or the kill failed.
  bool Signal(int sig);
  // The tmux server's process (to stop it, as a terminal that hangs).
  int ServerPid();
  // Waits for the program to end; its exit status, or -1 on timeout.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool Exited();
  std::string SttyBefore();
  std::string SttyAfter();
  bool BellSeen();
  // What the program wrote so far (a session made with `record`).
  std::string Output();

  // The server's socket, for `tmux -S`.
  std::string tmux_socket() const { return socket_; }

 private:
  std::vector<std::string> Tmux(std::vector<std::string> args);
  std::string SanitizerSettings() const;
  void ReportSanitizerFindings() const;
  std::string Display(const std::string& format);

  TempDir dir_;
  std::string socket_;
  int rows_;
  int alive_fd_ = -1;  // held open for as long as the session may live
};

}  // namespace velquora::e2e
