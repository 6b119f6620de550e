// The real binary in real terminal emulators: xterm, urxvt, st, a VTE
// terminal (sakura), alacritty and kitty, each in turn on a private X server
// (Xvfb), with real key presses sent through XTEST to the focused window
// (xdotool). The emulator runs the program through e2e_pty_relay, which
// records the bytes the emulator sent for each key and what the program
// wrote back; the screen comes from a terminal model fed with the latter.
//
// Each row of kPresses is one key press and what the key table makes of it;
// kDifferences says where an emulator sends something else, and why. After
// each press, the keys the decoder reads from the emulator's bytes, the
// line, the cursor (place and shape) and the bells must be what the line
// editor makes of those keys. An emulator that cannot start here is skipped
// with its reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/processes.h"
#include "e2e/tmux_session.h"
#include "frontend/console/cp437.h"
#include "frontend/keyboard/key_decoder.h"
#include "frontend/keyboard/line_editor.h"
#include "platform/terminfo.h"
#include "support/exec_args.h"
#include "support/vt_model.h"
#include "support/wait_until.h"

namespace velquora::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Env = std::map<std::string, std::string>;

// ---------------------------------------------------------------------------
// Processes

bool OnPath(const std::string& program) {
  return RunCommand({"sh", "-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

// A process started without a shell in a process group of its own, its
// output into `log`; ended with its group at destruction (SIGTERM, then
// SIGKILL after two seconds).
class GroupProcess {
 public:
  GroupProcess(const std::vector<std::string>& argv, const Env& env, const std::string& log,
               int pass_fd = -1) {
    std::vector<std::string> env_strings;
    for (const auto& [name, value] : env)
      env_strings.push_back(name + "=" + value);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args = support::ExecVector(argv);
    std::vector<char*> envp = support::ExecVector(env_strings);
    if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~GroupProcess() { Stop(); }
  GroupProcess(const GroupProcess&) = delete;
  GroupProcess& operator=(const GroupProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
  }

  void Stop() {
    if (pid_ <= 0) return;
    // A group that has ended may have lent its number to another process
    // by now: only one with a process in it is signalled.
    if (Running() || GroupRuns(pid_)) kill(-pid_, SIGTERM);
    if (!support::WaitUntil([&] { return !Running() && !GroupRuns(pid_); }, 2s, 10ms))
      kill(-pid_, SIGKILL);
    if (!reaped_) waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  bool reaped_ = false;
};

std::string Tail(const std::string& text, std::size_t length = 300) {
  return text.size() <= length ? text : text.substr(text.size() - length);
}

// Should the test process die before its destructors run (a timeout's kill,
// a sanitizer's abort), nothing it started may outlive it: a detached shell
// waits for the end of a FIFO that only this process holds open, then ends
// the process groups it was given (and the relay and the program, by the ids
// they noted) and removes the test's folder. At a normal end it is stopped
// first.
class Watchdog {
 public:
  explicit Watchdog(const std::string& folder) : groups_(folder + "/groups") {
    const std::string alive = folder + "/alive.fifo";
    mkfifo(alive.c_str(), 0600);
    alive_fd_ = open(alive.c_str(), O_RDWR | O_CLOEXEC);
    const std::string script = "cat >/dev/null; groups=$(cat '" + groups_ +
                               "'); for g in $groups; do kill -TERM -$g; done; sleep 2; "
                               "for g in $groups; do kill -KILL -$g; done; "
                               "kill -KILL $(cut -d' ' -f1-2 '" +
                               folder + "/pids'); exec rm -rf '" + folder + "'";
    pid_ = SpawnSessionShell(script, alive);
  }
  ~Watchdog() {
    if (pid_ > 0 && kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
    if (alive_fd_ >= 0) close(alive_fd_);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Watch(pid_t group) {
    if (group > 0) std::ofstream(groups_, std::ios::app) << group << "\n";
  }

 private:
  std::string groups_;
  int alive_fd_ = -1;
  pid_t pid_ = 0;
};

// Xvfb on a display number of its own choosing (-displayfd), so that tests
// that run at the same time never collide.
class XServer {
 public:
  XServer(const std::string& folder, const Env& env) : log_(folder + "/xvfb.log") {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    server_ = std::make_unique<GroupProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"},
        env, log_, pipe_fds[1]);
    close(pipe_fds[1]);
    std::string number;
    pollfd read_end{pipe_fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + 10s;
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
      if (poll(&read_end, 1, 100) <= 0) continue;
      char buffer[16];
      const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  bool ok() const { return !name_.empty(); }
  pid_t group() const { return server_ ? server_->pid() : 0; }
  const std::string& name() const { return name_; }
  std::string error() const { return "Xvfb did not start: " + Tail(ReadFile(log_)); }

 private:
  std::string log_;
  std::string name_;
  std::unique_ptr<GroupProcess> server_;
};

// Runs an X client to its end, bounded.
CommandResult RunBounded(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"timeout", "10"});
  return RunCommand(argv);
}

// ---------------------------------------------------------------------------
// The emulators

struct Emulator {
  const char* name;
  const char* binary;
  std::vector<std::string> options;  // before the command to run
  bool software_gl;
};

const Emulator kEmulators[] = {
    {"xterm", "xterm", {"-geometry", "80x25+0+0", "-e"}, false},
    {"urxvt", "urxvt", {"-geometry", "80x25+0+0", "-e"}, false},
    {"st", "stterm", {"-g", "80x25+0+0", "-e"}, false},
    {"vte", "sakura", {"--columns", "80", "--rows", "25", "-e"}, false},
    {"alacritty",
     "alacritty",
     {"-o", "window.dimensions.columns=80", "-o", "window.dimensions.lines=25", "-e"},
     true},
    {"kitty",
     "kitty",
     {"--config", "NONE", "-o", "initial_window_width=80c", "-o", "initial_window_height=25c"},
     true},
};

// ---------------------------------------------------------------------------
// The presses

// The keyboard state a press needs.
enum class KeyboardState { kPlain, kNumLock, kGerman };

// The text typed after a press.
enum class After : std::uint8_t {
  kAtOnce,  // in the same burst: the key must not swallow it
  kLater,   // after the quiet time: after Esc, which it would make Alt+z
  kNothing,
};

struct Press {
  const char* what;
  const char* keys;        // xdotool key names, pressed in turn
  std::vector<Key> sends;  // what the key table makes of them
  KeyboardState setup = KeyboardState::kPlain;
  After after = After::kAtOnce;
  bool fresh_line = true;  // starting from the line of kFreshLine
};

Key S(int scan) {
  return Key::Special(static_cast<std::uint8_t>(scan));
}
Key C(int code) {
  return Key::Char(static_cast<std::uint8_t>(code));
}

const Press kPresses[] = {
    {"Left", "Left", {S(75)}},
    {"Right", "Right", {S(77)}},
    {"Home", "Home", {S(71)}},
    {"End", "End", {S(79)}},
    {"Ins", "Insert", {S(82)}},
    {"Del", "Delete", {S(83)}},
    {"Up", "Up", {S(72)}},
    {"Down", "Down", {S(80)}},
    {"PgUp", "Prior", {S(73)}},
    {"PgDn", "Next", {S(81)}},
    {"Backspace", "BackSpace", {C(8)}},
    {"Tab", "Tab", {C(9)}},
    {"Esc", "Escape", {C(27)}, KeyboardState::kPlain, After::kLater},
    {"Shift+Left", "shift+Left", {S(75)}},
    {"Shift+Right", "shift+Right", {S(77)}},
    {"Shift+Home", "shift+Home", {S(71)}},
    {"Shift+End", "shift+End", {S(79)}},
    {"Shift+Ins", "shift+Insert", {S(82)}},
    {"Shift+Del", "shift+Delete", {S(83)}},
    {"Shift+Up", "shift+Up", {S(72)}},
    {"Shift+Down", "shift+Down", {S(80)}},
    {"Shift+PgUp", "shift+Prior", {S(73)}},
    {"Shift+PgDn", "shift+Next", {S(81)}},
    {"Shift+Tab", "shift+Tab", {S(15)}},
    {"Ctrl+Left", "ctrl+Left", {S(115)}},
    {"Ctrl+Right", "ctrl+Right", {S(116)}},
    {"Ctrl+Home", "ctrl+Home", {S(119)}},
    {"Ctrl+End", "ctrl+End", {S(117)}},
    {"Ctrl+Ins", "ctrl+Insert", {S(146)}},
    {"Ctrl+Del", "ctrl+Delete", {S(147)}},
    {"Ctrl+Up", "ctrl+Up", {S(141)}},
    {"Ctrl+Down", "ctrl+Down", {S(145)}},
    {"Ctrl+PgUp", "ctrl+Prior", {S(132)}},
    {"Ctrl+PgDn", "ctrl+Next", {S(118)}},
    {"Alt+Left", "alt+Left", {S(155)}},
    {"Alt+Right", "alt+Right", {S(157)}},
    {"Alt+Home", "alt+Home", {S(151)}},
    {"Alt+End", "alt+End", {S(159)}},
    {"Alt+Ins", "alt+Insert", {S(162)}},
    {"Alt+Del", "alt+Delete", {S(163)}},
    {"Alt+Up", "alt+Up", {S(152)}},
    {"Alt+Down", "alt+Down", {S(160)}},
    {"Alt+PgUp", "alt+Prior", {S(153)}},
    {"Alt+PgDn", "alt+Next", {S(161)}},
    {"Alt+Backspace", "alt+BackSpace", {S(14)}},
    {"Alt+A", "alt+a", {S(30)}},
    {"Alt+1", "alt+1", {S(120)}},
    {"F1", "F1", {S(59)}},
    {"F2", "F2", {S(60)}},
    {"F3", "F3", {S(61)}},
    {"F4", "F4", {S(62)}},
    {"F5", "F5", {S(63)}},
    {"F6", "F6", {S(64)}},
    {"F7", "F7", {S(65)}},
    {"F8", "F8", {S(66)}},
    {"F9", "F9", {S(67)}},
    {"F10", "F10", {S(68)}},
    {"F11", "F11", {S(133)}},
    {"F12", "F12", {S(134)}},
    {"Shift+F1", "shift+F1", {S(84)}},
    {"Shift+F12", "shift+F12", {S(136)}},
    {"Ctrl+F5", "ctrl+F5", {S(98)}},
    {"Alt+F12", "alt+F12", {S(140)}},
    // The keypad with NumLock off: the keys printed under the digits.
    {"keypad Ins", "KP_Insert", {S(82)}},
    {"keypad End", "KP_End", {S(79)}},
    {"keypad Down", "KP_Down", {S(80)}},
    {"keypad PgDn", "KP_Next", {S(81)}},
    {"keypad Left", "KP_Left", {S(75)}},
    {"keypad centre", "KP_Begin", {Key::None()}},
    {"keypad Right", "KP_Right", {S(77)}},
    {"keypad Home", "KP_Home", {S(71)}},
    {"keypad Up", "KP_Up", {S(72)}},
    {"keypad PgUp", "KP_Prior", {S(73)}},
    {"keypad Del", "KP_Delete", {S(83)}},
    {"keypad +", "KP_Add", {C('+')}},
    {"keypad -", "KP_Subtract", {C('-')}},
    {"keypad *", "KP_Multiply", {C('*')}},
    {"keypad /", "KP_Divide", {C('/')}},
    // With NumLock on, the same keys type the digits. (xdotool is given the
    // keys' NumLock-off names: asked for KP_4 it would toggle NumLock itself.)
    {"keypad 0-4, NumLock on",
     "KP_Insert KP_End KP_Down KP_Next KP_Left",
     {C('0'), C('1'), C('2'), C('3'), C('4')},
     KeyboardState::kNumLock},
    {"keypad 5-9, NumLock on",
     "KP_Begin KP_Right KP_Home KP_Up KP_Prior",
     {C('5'), C('6'), C('7'), C('8'), C('9')},
     KeyboardState::kNumLock},
    {"keypad ., NumLock on", "KP_Delete", {C('.')}, KeyboardState::kNumLock},
    // Glyphs of a German keyboard: § is a plain key there, é a dead key's.
    {"§", "section", {Key::Glyph(21)}, KeyboardState::kGerman},
    {"é through the dead acute", "dead_acute e", {C(130)}, KeyboardState::kGerman},
    {"ü", "udiaeresis", {C(129)}, KeyboardState::kGerman},
    // Last: these end the line.
    {"keypad Enter", "KP_Enter", {C(13)}},
    {"Enter", "Return", {C(13)}},
};

// At the date prompt, with nothing before: the keypad's cursor keys with
// NumLock off edit the date instead of typing digits into it.
const Press kAtTheDatePrompt[] = {
    {"9/15/43, keypad Left Left Home Del",
     "9 slash 1 5 slash 4 3 KP_Left KP_Left KP_Home KP_Delete",
     {C('9'), C('/'), C('1'), C('5'), C('/'), C('4'), C('3'), S(75), S(75), S(71), S(83)},
     KeyboardState::kPlain,
     After::kNothing,
     false},
};

// Where an emulator sends something else than the key table's key for a
// press, what it sends and why.
struct Difference {
  const char* emulator;
  const char* what;
  std::vector<Key> sends;
  const char* why;
};

// The emulators' own bindings for Shift with the paging keys scroll their
// scrollback, and Shift+Ins pastes: those keys never reach the program.
constexpr char kPastes[] = "pastes: the emulator's own binding";
constexpr char kScrolls[] = "scrolls the scrollback: the emulator's own binding";
const Difference kDifferences[] = {
    {"xterm", "Shift+Ins", {}, kPastes},
    {"xterm", "Shift+PgUp", {}, kScrolls},
    {"xterm", "Shift+PgDn", {}, kScrolls},
    {"xterm", "Alt+Backspace", {C(152)}, "sends DEL with the eighth bit set, as UTF-8: ÿ"},
    {"xterm", "Alt+A", {C(160)}, "sends a with the eighth bit set, as UTF-8: á"},
    {"xterm", "Alt+1", {C(241)}, "sends 1 with the eighth bit set, as UTF-8: ±"},
    {"urxvt", "Shift+Ins", {}, kPastes},
    {"urxvt", "Shift+PgUp", {}, kScrolls},
    {"urxvt", "Shift+PgDn", {}, kScrolls},
    {"urxvt", "Shift+F1", {S(133)}, "sends CSI 23~, as for F11"},
    {"st", "Shift+Ins", {}, kPastes},
    {"st", "Ctrl+Home", {S(71)}, "sends CSI 1~, as for Home"},
    {"st", "Alt+Home", {S(71)}, "sends Home's CSI 1~ without Alt"},
    {"st", "Alt+End", {S(79)}, "sends End's CSI 4~ without Alt"},
    {"st", "Alt+Ins", {S(82)}, "sends Ins's CSI 2~ without Alt"},
    {"st", "Alt+Del", {S(83)}, "sends Del's CSI 3~ without Alt"},
    {"st", "Alt+PgUp", {S(73)}, "sends PgUp's CSI 5~ without Alt"},
    {"st", "Alt+PgDn", {S(81)}, "sends PgDn's CSI 6~ without Alt"},
    {"vte", "Shift+Home", {}, kScrolls},
    {"vte", "Shift+End", {}, kScrolls},
    {"vte", "Shift+Ins", {}, kPastes},
    {"vte", "Shift+PgUp", {}, kScrolls},
    {"vte", "Shift+PgDn", {}, kScrolls},
    {"vte", "Ctrl+Ins", {}, "kept by sakura"},
    {"vte", "F11", {}, "full screen: sakura's own binding"},
    {"alacritty", "Shift+Home", {}, kScrolls},
    {"alacritty", "Shift+End", {}, kScrolls},
    {"alacritty", "Shift+Ins", {}, kPastes},
    {"alacritty", "Shift+PgUp", {}, kScrolls},
    {"alacritty", "Shift+PgDn", {}, kScrolls},
    {"alacritty", "keypad centre", {}, "sends nothing"},
    {"alacritty", "keypad Enter", {C(10)}, "sends 0A, Ctrl+J's byte"},
    {"kitty", "Shift+Ins", {}, kPastes},
};

// ---------------------------------------------------------------------------
// One emulator running the program

// The prompts the presses meet, in the dialog's order.
const std::string kPrompts[] = {"Name Number 1 ", "Name Number 2 ",
                                "Date of birth, person number 1? "};

// The bytes as the key table writes them: ESC spelt out, other control
// bytes in hex, text as it is.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    char hex[8];
    if (byte == 0x1b) {
      if (!text.empty() && text.back() != ' ') text += ' ';
      text += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7f) {
      std::snprintf(hex, sizeof hex, "%02X ", byte);
      text += hex;
    } else {
      text += static_cast<char>(byte);
    }
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

std::vector<Key> Decode(const KeyTable& table, std::string_view bytes) {
  KeyDecoder decoder(table);
  decoder.Feed(bytes, Millis{0});
  decoder.Expire(Millis{1000});
  std::vector<Key> keys;
  while (const auto key = decoder.Next())
    keys.push_back(*key);
  return keys;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// What the screen should show after a run of keys from a fresh line.
struct Expected {
  std::size_t prompt = 0;  // index into kPrompts
  std::string line;        // code page 437
  std::size_t position = 0;
  bool insert = false;
  int bells = 0;
};

// What the screen shows.
struct Seen {
  std::string prompt_row;
  int cursor_row = 0;
  int cursor_col = 0;
  bool insert = false;
  int bells = 0;
  std::string sent;  // the emulator's bytes
};

class EmulatorRun {
 public:
  EmulatorRun(const Emulator& emulator, const std::string& folder, const Env& env)
      : emulator_(emulator), folder_(folder) {
    std::vector<std::string> argv = {emulator.binary};
    argv.insert(argv.end(), emulator.options.begin(), emulator.options.end());
    argv.insert(argv.end(), {VELQUORA_PTY_RELAY, KeysFile(), ScreenFile(), folder + "/pids",
                             ProgramUnderTest()});
    process_ = std::make_unique<GroupProcess>(argv, env, LogFile());
  }
  ~EmulatorRun() {
    // The emulator's end hangs up the relay, and the relay's the program;
    // they run in sessions of their own, so whatever is left of them is
    // ended by its id.
    process_.reset();
    std::istringstream pids(ReadFile(folder_ + "/pids"));
    pid_t relay = 0, program = 0;
    pids >> relay >> program;
    const auto still_ours = [](pid_t pid, const std::string& binary) {
      const std::string command = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
      return pid > 0 && command.starts_with(binary);
    };
    if (still_ours(program, ProgramUnderTest())) kill(program, SIGKILL);
    if (still_ours(relay, VELQUORA_PTY_RELAY)) kill(relay, SIGKILL);
  }

  pid_t group() const { return process_->pid(); }
  std::string KeysFile() const { return folder_ + "/keys"; }
  std::string ScreenFile() const { return folder_ + "/screen"; }
  std::string LogFile() const { return folder_ + "/" + emulator_.name + ".log"; }
  std::string Log() const { return Tail(ReadFile(LogFile())); }

  // Waits for the title and the emulator's window, and focuses it; the
  // reason when it cannot.
  std::optional<std::string> Start() {
    if (!process_->started()) return "cannot be started";
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (!process_->Running()) return "ended at once: " + Log();
      Refresh();
      if (vt_.Contains("Hit any key")) {
        window_ = FindWindow();
        if (!window_.empty()) break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (window_.empty()) return "no window with the title within 30 s: " + Log();
    RunBounded({"xdotool", "windowfocus", "--sync", window_});
    RunBounded({"xdotool", "mousemove", "--window", window_, "20", "20"});
    return std::nullopt;
  }

  std::string FindWindow() const {
    const CommandResult found = RunBounded(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(process_->pid())});
    std::istringstream lines(found.output);
    std::string window;
    lines >> window;
    return window;
  }

  bool WaitForScreen(const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      Refresh();
      if (vt_.Contains(text)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  void Keys(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), command.begin(), command.end());
    RunBounded(argv);
  }

  // Reads what the program wrote since the last look into the model.
  void Refresh() {
    const std::string screen = ReadFile(ScreenFile());
    if (screen.size() <= screen_seen_) return;
    const std::string_view fresh = std::string_view(screen).substr(screen_seen_);
    vt_.Feed(fresh);
    bells_ += static_cast<int>(std::count(fresh.begin(), fresh.end(), '\a'));
    // The edit cursor's shape, the last one set: a block in insert mode, an
    // underline in overwrite mode.
    const auto block = screen.rfind("\x1b[1 q"), underline = screen.rfind("\x1b[3 q");
    insert_ = block != std::string::npos && (underline == std::string::npos || block > underline);
    screen_seen_ = screen.size();
  }

  // Where a press starts: what was sent and rung so far.
  struct Mark {
    std::size_t keys;
    int bells;
  };
  Mark Here() {
    Refresh();
    return {ReadFile(KeysFile()).size(), bells_};
  }

  Seen Look(const Mark& from) {
    Refresh();
    Seen seen;
    seen.cursor_row = vt_.CursorRow();
    seen.cursor_col = vt_.CursorCol();
    seen.prompt_row = vt_.RowText(seen.cursor_row);
    seen.insert = insert_;
    seen.bells = bells_ - from.bells;
    const std::string keys = ReadFile(KeysFile());
    seen.sent = keys.size() > from.keys ? keys.substr(from.keys) : "";
    return seen;
  }

  std::string Screen() const { return vt_.Dump(); }
  std::string ScreenTail() const { return Tail(ReadFile(ScreenFile()), 400); }

  // TERM as the emulator set it for the program, which the relay noted.
  std::string Term() const {
    std::istringstream pids(ReadFile(folder_ + "/pids"));
    std::string relay, program, term;
    pids >> relay >> program >> term;
    return term;
  }

 private:
  const Emulator& emulator_;
  std::string folder_;
  std::unique_ptr<GroupProcess> process_;
  std::string window_;
  support::VtModel vt_;
  std::size_t screen_seen_ = 0;
  int bells_ = 0;
  bool insert_ = false;
};

bool Matches(const Expected& expected, const Seen& seen) {
  const std::string& prompt = kPrompts[expected.prompt];
  return seen.prompt_row == Trimmed(prompt + Cp437ToUtf8(expected.line)) &&
         seen.cursor_col == static_cast<int>(prompt.size() + expected.position) + 1 &&
         seen.insert == expected.insert && seen.bells == expected.bells;
}

// What the line editor makes of `keys` at prompt `prompt`, from a fresh line.
Expected Edit(std::size_t prompt, const std::vector<Key>& keys) {
  Expected expected;
  expected.prompt = prompt;
  LineEditor editor;
  for (const Key& key : keys) {
    switch (editor.Apply(key)) {
      case EditOutcome::kBell: ++expected.bells; break;
      case EditOutcome::kAccept:
        ++expected.prompt;
        editor = LineEditor();
        break;
      default: break;
    }
  }
  expected.line = editor.line();
  expected.position = editor.position();
  expected.insert = editor.insert_mode();
  return expected;
}

// Every press starts with Ctrl+U, which empties the line and ends insert
// mode; most then from the same line: "ab cd" typed, and Ctrl+K (Home) and
// Ctrl+F (Ctrl+Right) put the cursor at its second word. They are the same
// keys on every layout used.
constexpr char kEmptyLine[] = "ctrl+u";
const std::vector<std::string> kFreshLine = {"a", "b", "space", "c", "d", "ctrl+k", "ctrl+f"};
const std::vector<Key> kFreshLineKeys = {C('a'), C('b'), C(' '), C('c'), C('d'), C(11), C(6)};
constexpr std::string_view kFreshLineBytes = "ab cd\x0b\x06";

// The text typed after each press.
constexpr char kAfter = 'z';
constexpr char kAfterKey[] = "z";

// The bytes of the press itself, without those of the line it starts from
// and the text after it.
std::string PressBytes(std::string sent, const Press& press) {
  if (sent.starts_with('\x15')) sent.erase(0, 1);
  if (press.fresh_line && sent.starts_with(kFreshLineBytes)) sent.erase(0, kFreshLineBytes.size());
  if (press.after != After::kNothing && sent.ends_with(kAfter)) sent.pop_back();
  return sent;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

struct Outcome {
  std::string what;
  std::string sent;    // the press's own bytes
  std::string result;  // "ok", or what went wrong
};

void PrintTo(const Emulator& emulator, std::ostream* out) {
  *out << emulator.name;
}

// One emulator running the program, at its prompts.
class Presses {
 public:
  Presses(EmulatorRun& run, const Emulator& emulator, const KeyTable& table)
      : run_(run), emulator_(emulator), table_(table) {}

  std::size_t prompt() const { return prompt_; }
  const std::vector<Outcome>& outcomes() const { return outcomes_; }

  void Run(const Press& press) {
    SetUp(press.setup);
    auto [sends, differs] = WhatItSends(press);
    std::vector<Key> keys = {C(chars::kCtrlU)};
    if (press.fresh_line) keys.insert(keys.end(), kFreshLineKeys.begin(), kFreshLineKeys.end());
    keys.insert(keys.end(), sends.begin(), sends.end());
    if (press.after != After::kNothing) keys.push_back(C(kAfter));
    const Expected expected = Edit(prompt_, keys);
    const auto mark = run_.Here();
    std::vector<std::string> command = {"key", "--delay", "0", kEmptyLine};
    if (press.fresh_line) command.insert(command.end(), kFreshLine.begin(), kFreshLine.end());
    for (const std::string& key : Split(press.keys))
      command.push_back(key);
    if (press.after == After::kAtOnce) command.push_back(kAfterKey);
    run_.Keys(command);
    if (press.after == After::kLater) {
      std::this_thread::sleep_for(KeyDecoder::kQuietTime * 3);
      run_.Keys({"key", kAfterKey});
    }
    Seen seen;
    const auto read_right = [&] { return Read(seen.sent, press.after) == keys; };
    const auto deadline = Clock::now() + 5s;
    do {
      std::this_thread::sleep_for(20ms);
      seen = run_.Look(mark);
    } while (!(read_right() && Matches(expected, seen)) && Clock::now() < deadline);
    Outcome outcome{press.what, PressBytes(seen.sent, press), "ok"};
    if (!read_right()) {
      outcome.result = "read as " + testing::PrintToString(Read(outcome.sent, After::kNothing)) +
                       ", wanted " + testing::PrintToString(sends);
    } else if (!Matches(expected, seen)) {
      outcome.result =
          "shows \"" + seen.prompt_row + "\" " +
          Describe(seen.cursor_col, seen.insert, seen.bells) + "; wanted \"" +
          Trimmed(kPrompts[expected.prompt] + Cp437ToUtf8(expected.line)) + "\" " +
          Describe(static_cast<int>(kPrompts[expected.prompt].size() + expected.position + 1),
                   expected.insert, expected.bells);
    }
    if (!differs.empty()) outcome.result += " (" + differs + ")";
    if (!outcome.result.starts_with("ok") && std::getenv("VELQUORA_E2E_DEBUG"))
      std::printf("%s\n%s\n", outcome.what.c_str(), Printable(run_.ScreenTail()).c_str());
    outcomes_.push_back(outcome);
    prompt_ = expected.prompt;
  }

  // Answers the prompts before `prompt` with a name.
  void AdvanceTo(std::size_t prompt) {
    SetUp(KeyboardState::kPlain);
    while (prompt_ < prompt) {
      run_.Keys({"key", "--delay", "0", "ctrl+u", "A", "n", "n", "Return"});
      ++prompt_;
      ASSERT_TRUE(run_.WaitForScreen(Trimmed(kPrompts[prompt_]))) << run_.Screen();
    }
  }

  // Leaves the keyboard as it was at the start.
  void Finish() { SetUp(KeyboardState::kPlain); }

 private:
  static std::string Describe(int column, bool insert, int bells) {
    return "cursor column " + std::to_string(column) + (insert ? " (insert)" : "") + ", " +
           std::to_string(bells) + " bells";
  }

  // The keys of what the emulator sent, the text after the press decoded
  // apart when it came later.
  std::vector<Key> Read(std::string sent, After after) const {
    if (after != After::kLater || !sent.ends_with(kAfter)) return Decode(table_, sent);
    sent.pop_back();
    std::vector<Key> keys = Decode(table_, sent);
    keys.push_back(C(kAfter));
    return keys;
  }

  std::pair<std::vector<Key>, std::string> WhatItSends(const Press& press) const {
    for (const Difference& difference : kDifferences) {
      if (difference.emulator == std::string_view(emulator_.name) &&
          difference.what == std::string_view(press.what)) {
        return {difference.sends, difference.why};
      }
    }
    return {press.sends, ""};
  }

  void SetUp(KeyboardState wanted) {
    if (wanted == state_) return;
    // NumLock is a toggle, and off at the start.
    if ((state_ == KeyboardState::kNumLock) != (wanted == KeyboardState::kNumLock))
      run_.Keys({"key", "Num_Lock"});
    if ((state_ == KeyboardState::kGerman) != (wanted == KeyboardState::kGerman))
      RunBounded({"setxkbmap", "-layout", wanted == KeyboardState::kGerman ? "de" : "us"});
    state_ = wanted;
  }

  EmulatorRun& run_;
  const Emulator& emulator_;
  const KeyTable& table_;
  std::size_t prompt_ = 0;
  KeyboardState state_ = KeyboardState::kPlain;
  std::vector<Outcome> outcomes_;
};

class EmulatorTest : public testing::TestWithParam<Emulator> {};

TEST_P(EmulatorTest, KeysDoWhatTheKeyTableSays) {
  const Emulator& emulator = GetParam();
  for (const char* needed : {"Xvfb", "xdotool", "setxkbmap", "timeout"}) {
    if (!OnPath(needed)) GTEST_SKIP() << needed << " is not installed";
  }
  if (!OnPath(emulator.binary)) GTEST_SKIP() << emulator.binary << " is not installed";
  const auto started = Clock::now();
  TempDir folder;
  ASSERT_FALSE(folder.path().empty());
  Watchdog watchdog(folder.path());
  // Every folder an emulator or the X server may write in is the test's own
  // (alacritty's socket goes into the temporary folder, not the runtime one).
  Env env = {
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"HOME", folder.path()},
      {"XDG_CONFIG_HOME", folder.File("config")},
      {"XDG_CACHE_HOME", folder.File("cache")},
      {"XDG_DATA_HOME", folder.File("data")},
      {"XDG_STATE_HOME", folder.File("state")},
      {"XDG_RUNTIME_DIR", folder.path()},
      {"TMPDIR", folder.path()},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"VELQUORA_PRINTER", folder.File("printer")},
  };
  if (emulator.software_gl) {
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env["MESA_SHADER_CACHE_DISABLE"] = "true";
  }
  XServer x(folder.path(), env);
  watchdog.Watch(x.group());
  if (!x.ok()) GTEST_SKIP() << x.error();
  env["DISPLAY"] = x.name();
  setenv("DISPLAY", x.name().c_str(), 1);  // for the xdotool and setxkbmap runs
  ASSERT_EQ(RunBounded({"setxkbmap", "-layout", "us"}).status, 0);

  std::string why_not;
  std::string term;
  std::vector<Outcome> outcomes;
  {
    EmulatorRun run(emulator, folder.path(), env);
    watchdog.Watch(run.group());
    if (const auto reason = run.Start()) {
      why_not = *reason;
    } else {
      run.Keys({"key", "space"});
      ASSERT_TRUE(run.WaitForScreen("Name Number 1")) << run.Screen();
      // The key strings of the emulator's own type, as the program reads them.
      term = run.Term();
      const Result<TerminalType> type = LoadTerminalType(term);
      ASSERT_TRUE(type.ok()) << type.refusal().text;
      Presses presses(run, emulator, type->keys);
      for (const Press& press : kPresses) {
        if (presses.prompt() >= 2) break;
        presses.Run(press);
      }
      presses.AdvanceTo(2);
      for (const Press& press : kAtTheDatePrompt)
        presses.Run(press);
      presses.Finish();
      outcomes = presses.outcomes();
    }
  }
  if (!why_not.empty()) GTEST_SKIP() << emulator.name << ": " << why_not;
  std::printf("%s (TERM=%s)\n%-36s %-24s %s\n", emulator.name, term.c_str(), "key", "sent",
              "result");
  for (const Outcome& outcome : outcomes)
    std::printf("%-36s %-24s %s\n", outcome.what.c_str(), Printable(outcome.sent).c_str(),
                outcome.result.c_str());
  std::printf("%s: %zu presses in %.1f s\n", emulator.name, outcomes.size(),
              std::chrono::duration<double>(Clock::now() - started).count());
  for (const Outcome& outcome : outcomes)
    EXPECT_TRUE(outcome.result.starts_with("ok")) << outcome.what << ": " << outcome.result;
}

INSTANTIATE_TEST_SUITE_P(Emulators, EmulatorTest, testing::ValuesIn(kEmulators),
                         [](const testing::TestParamInfo<Emulator>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velquora::e2e
