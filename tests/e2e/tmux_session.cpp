#include "e2e/tmux_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/proc_stat.h"
#include "support/exec_args.h"

extern char** environ;

namespace velquora::e2e {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(25);

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The parent pid of a process, from /proc; 0 when it is gone.
int ParentOf(int pid) {
  const std::optional<ProcStat> stat = ReadProcStat(pid);
  return stat ? stat->parent : 0;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv) {
  // Output goes to an unlinked file, not a pipe: a tmux server started by
  // the command keeps its inherited descriptors open, and a pipe would never
  // see its end.
  FILE* output = std::tmpfile();
  if (!output) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(output), 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::vector<char*> args = support::ExecVector(argv);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CommandResult result;
  if (spawned == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  std::rewind(output);
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, output)) > 0)
    result.output.append(buffer, got);
  std::fclose(output);
  return result;
}

pid_t SpawnSessionShell(const std::string& script, const std::string& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const char* argv[] = {"sh", "-c", script.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", &actions, &attributes, const_cast<char**>(argv), environ) != 0) {
    pid = 0;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

namespace {

// Starts `command` under sh, input from `input`, output thrown away, in a
// session of its own and as no descendant of this process: ctest ends a
// test that runs out of time by killing the test's whole process tree, and
// what must act after the test has gone must not go with it. (A shell starts
// it in the background and exits; the background list takes the input from
// descriptor 3, since sh gives an asynchronous list /dev/null.) False when
// it could not be started.
bool SpawnDetached(const std::string& command, const std::string& input) {
  const std::string detached = "exec 3<&0; { exec <&3 3<&-; " + command + "\n} &";
  const pid_t pid = SpawnSessionShell(detached, input);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A shell in a session of its own that removes, once this test process has
// ended however it ended (a timeout's kill included), every folder whose
// name was written to it: it reads them from a pipe whose one writer is this
// process (close-on-exec, so that no child holds it open). The write end, or
// -1 when the shell could not be started.
int FolderReaper() {
  static const int write_end = [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    const bool started = SpawnDetached(
        "while IFS= read -r folder; do set -- \"$@\" \"$folder\"; done; exec rm -rf -- \"$@\"",
        "/dev/fd/" + std::to_string(ends[0]));
    close(ends[0]);
    if (!started) {
      close(ends[1]);
      return -1;
    }
    return ends[1];
  }();
  return write_end;
}

}  // namespace

TempDir::TempDir(bool removed_if_killed) {
  std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  // Short: a printer file's path in here must leave its error line within
  // the 80 columns that tests read it from.
  pattern += "/vq-XXXXXX";
  char* made = mkdtemp(pattern.data());
  path_ = made ? made : "";
  if (path_.empty()) return;
  chmod(path_.c_str(), 0777);
  if (!removed_if_killed) return;
  if (const int reaper = FolderReaper(); reaper >= 0) {
    const std::string line = path_ + "\n";
    [[maybe_unused]] const ssize_t written = write(reaper, line.data(), line.size());
  }
}

TempDir::~TempDir() {
  if (!path_.empty()) RunCommand({"rm", "-rf", path_});
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

OrdinaryUserRun AsOrdinaryUser(const std::string& program, const TempDir& dir) {
  if (geteuid() != 0) return {.prefix = "", .program = program, .refusal = ""};
  constexpr char kNobody[] = "65534";
  OrdinaryUserRun run{.prefix = std::string("setpriv --reuid=") + kNobody + " --regid=" + kNobody +
                                " --clear-groups ",
                      .program = dir.File("velquora"),
                      .refusal = ""};
  std::error_code failed;
  std::filesystem::copy_file(program, run.program,
                             std::filesystem::copy_options::overwrite_existing, failed);
  if (failed) {
    run.refusal = "cannot copy " + program + " to " + run.program + ": " + failed.message();
    return run;
  }
  chmod(run.program.c_str(), 0755);
  if (RunCommand({"sh", "-c", "command -v setpriv"}).status != 0) {
    run.refusal = "setpriv (util-linux) is not installed: no way to become an ordinary user";
  } else if (const int status =
                 RunCommand({"sh", "-c", run.prefix + "test -x \"$0\"", run.program}).status;
             status != 0) {
    const char* tmpdir = std::getenv("TMPDIR");
    run.refusal =
        "the user nobody (" + std::string(kNobody) + ") cannot run " + run.program + " (status " +
        std::to_string(status) +
        "): a folder above it is closed to other users (TMPDIR=" + (tmpdir ? tmpdir : "") +
        "), or setpriv may not change users here";
  }
  return run;
}

TmuxSession::TmuxSession(const std::string& program, const Env& env, int cols, int rows,
                         bool record)
    // The server's socket lives in the session's own folder, so that it goes
    // with the folder: tmux leaves a socket in place when its server ends.
    // The watchdog below removes the folder of a killed test's session, once
    // it has ended the server, so the folder is not the reaper's.
    : dir_(/*removed_if_killed=*/false), socket_(dir_.File("tmux.sock")), rows_(rows) {
  // The server must not outlive the test, however the test ends (a timeout's
  // kill, a sanitizer's abort): readers of this FIFO see its end when the
  // test process, its only writer, is gone. Close-on-exec, so that no child
  // holds it open.
  const std::string alive = dir_.File("alive.fifo");
  mkfifo(alive.c_str(), 0600);
  alive_fd_ = open(alive.c_str(), O_RDWR | O_CLOEXEC);
  // And should the program itself never end, a watchdog ends the server when
  // the test has gone (waking it first, should a test have stopped it), and
  // removes the session's folder, which the test can no longer do. It starts
  // before the server, so that no moment is left unwatched; the server's pid
  // follows in a file. A session that ended as it should has removed its
  // socket by then: the watchdog then signals nothing, not even a pid the
  // server no longer owns.
  const std::string socket = ShellQuote(socket_);
  const std::string pid_file = ShellQuote(dir_.File("server.pid"));
  SpawnDetached("cat >/dev/null; if [ -S " + socket + " ]; then [ -s " + pid_file +
                    " ] && kill -CONT \"$(cat " + pid_file + ")\"; tmux -S " + socket +
                    " kill-server; fi; exec rm -rf " + ShellQuote(dir_.path()),
                alive);
  // Status line off, so that the pane is the whole 80x25.
  std::ofstream(dir_.File("tmux.conf")) << "set -g status off\n"
                                        << "set -g history-limit 0\n";
  std::string command = "env -i PATH=/usr/bin:/bin HOME=" + dir_.path() + " TERM=tmux-256color";
  for (const auto& [name, value] : env)
    command += " " + name + "=" + ShellQuote(value);
  command += SanitizerSettings();
  // A recorded program waits until the recording is attached.
  const std::string gate =
      record ? "while [ ! -e " + dir_.File("recording") + " ]; do sleep 0.01; done; " : "";
  const std::string wrapper = gate + "stty -g >" + dir_.File("stty.before") + "; " + program +
                              "; echo $? >" + dir_.File("status") + "; stty -g >" +
                              dir_.File("stty.after") +
                              // The pane stays as the program left it (a dead
                              // pane would get tmux's own message and cursor)
                              // for as long as the test lives.
                              "; exec cat " + ShellQuote(alive) + " >/dev/null";
  command += " sh -c " + ShellQuote(wrapper);
  Tmux({"-f", dir_.File("tmux.conf"), "new-session", "-d", "-x", std::to_string(cols), "-y",
        std::to_string(rows), command});
  if (record) {
    Tmux({"pipe-pane", "-O", "cat >>" + ShellQuote(dir_.File("output"))});
    std::ofstream(dir_.File("recording")) << "on\n";
  }
  std::ofstream(dir_.File("server.pid")) << ServerPid() << "\n";
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  ReportSanitizerFindings();
  // tmux leaves its socket behind; without it the watchdog, which wakes
  // once the FIFO is closed, only removes the folder.
  unlink(socket_.c_str());
  if (alive_fd_ >= 0) close(alive_fd_);
}

int TmuxSession::ServerPid() {
  return std::atoi(Display("#{pid}").c_str());
}

// Under a sanitizer build the program's reports would go to the terminal,
// where no test reads them: send them to files of the session's own, and
// fail the test when one appears (a leak included).
std::string TmuxSession::SanitizerSettings() const {
  std::string settings;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* options = std::getenv(name);
    if (!options) continue;
    settings += std::string(" ") + name + "=" +
                ShellQuote(std::string(options) + ":log_path=" + dir_.File("sanitizer"));
  }
  return settings;
}

void TmuxSession::ReportSanitizerFindings() const {
  DIR* folder = opendir(dir_.path().c_str());
  if (!folder) return;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name.rfind("sanitizer", 0) == 0) {
      ADD_FAILURE() << "sanitizer report from the program:\n" << ReadFile(dir_.File(name));
    }
  }
  closedir(folder);
}

std::vector<std::string> TmuxSession::Tmux(std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux", "-S", socket_};
  argv.insert(argv.end(), args.begin(), args.end());
  CommandResult result = RunCommand(argv);
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string TmuxSession::Display(const std::string& format) {
  std::vector<std::string> lines = Tmux({"display-message", "-p", format});
  return lines.empty() ? "" : lines.front();
}

std::vector<std::string> TmuxSession::Rows() {
  std::vector<std::string> rows = Tmux({"capture-pane", "-p"});
  rows.resize(rows_);
  for (std::string& row : rows) {
    while (!row.empty() && row.back() == ' ')
      row.pop_back();
  }
  return rows;
}

std::string TmuxSession::Screen() {
  std::string text;
  for (const std::string& row : Rows())
    text += row + "\n";
  return text;
}

std::string TmuxSession::Row(int row) {
  return Rows().at(row - 1);
}

CursorState TmuxSession::Cursor() {
  std::istringstream in(Display("#{cursor_x} #{cursor_y} #{cursor_flag}"));
  CursorState cursor;
  int visible = 0;
  in >> cursor.col >> cursor.row >> visible;
  cursor.col += 1;
  cursor.row += 1;
  cursor.visible = visible != 0;
  return cursor;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> rows;
  for (;;) {
    rows = Rows();
    if (done(rows)) return true;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  std::string last;
  for (std::size_t k = 0; k < rows.size(); ++k)
    last += std::to_string(k + 1) + "|" + rows[k] + "\n";
  ADD_FAILURE() << "timed out; the last screen:\n" << last;
  return false;
}

bool TmuxSession::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool TmuxSession::WaitForRow(int row, std::string_view text, std::chrono::milliseconds timeout) {
  return WaitFor([&](const std::vector<std::string>& rows) { return rows.at(row - 1) == text; },
                 timeout);
}

void TmuxSession::Type(std::string_view literal) {
  Tmux({"send-keys", "-l", std::string(literal)});
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-H"};
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    args.push_back({kDigits[byte >> 4], kDigits[byte & 15]});
  }
  Tmux(args);
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> args = {"send-keys"};
  args.insert(args.end(), names.begin(), names.end());
  Tmux(args);
}

void TmuxSession::Resize(velquora::Row rows, velquora::Col cols) {
  Tmux({"resize-window", "-x", std::to_string(cols.value()), "-y", std::to_string(rows.value())});
  rows_ = rows.value();
}

int TmuxSession::ProgramPid() {
  const int shell = std::atoi(Display("#{pane_pid}").c_str());
  if (shell <= 0) return 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int found = 0;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid > 0 && ParentOf(pid) == shell) found = pid;
  }
  closedir(proc);
  return found;
}

bool TmuxSession::Signal(int sig) {
  // Never 0 or -1: those would signal the test's own process group or everyone.
  const int pid = ProgramPid();
  return pid > 0 && kill(pid, sig) == 0;
}

bool TmuxSession::Exited() {
  return !ReadFile(dir_.File("stty.after")).empty();
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!Exited()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::atoi(ReadFile(dir_.File("status")).c_str());
}

std::string TmuxSession::SttyBefore() {
  return Trim(ReadFile(dir_.File("stty.before")));
}
std::string TmuxSession::SttyAfter() {
  return Trim(ReadFile(dir_.File("stty.after")));
}

bool TmuxSession::BellSeen() {
  return Display("#{window_bell_flag}") == "1";
}

std::string TmuxSession::Output() {
  return ReadFile(dir_.File("output"));
}

}  // namespace velquora::e2e
