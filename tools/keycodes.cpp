// velquora_keycodes: what the program makes of each key press, for whoever
// adds a terminal or chases a key that does the wrong thing.
//
// It opens the terminal as the program does (raw mode, the key strings of
// the terminfo entry that TERM names, keypad-transmit mode) and shows, for
// every read, the bytes that arrived, and for every key the decoder yields,
// the key and the text PollKey would return. Ctrl+C twice in a row ends it
// and puts the terminal back; so does a break (SIGINT). It is a tool of its
// own, so that the program itself behaves as it always did.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "frontend/console/ports.h"
#include "frontend/console/program_exit.h"
#include "frontend/console/screen.h"
#include "frontend/keyboard/key_decoder.h"
#include "frontend/keyboard/keys.h"
#include "platform/stderr_lines.h"
#include "platform/terminal.h"

namespace velquora {
namespace {

constexpr char kUsage[] =
    "Usage: velquora_keycodes\n"
    "Shows the bytes each key press sends and the key velquora decodes from\n"
    "them, on this terminal (TERM and its terminfo entry). Ctrl+C twice ends.\n";

// The tool's lines, on a screen model that the terminal shows as the
// program shows its own, so that the restore at the end is the program's.
class Log {
 public:
  explicit Log(Display& display) : display_(display) {}

  void Line(std::string_view text) {
    for (const char c : text)
      screen_.PutChar(static_cast<std::uint8_t>(c));
    screen_.LineEnd();
  }
  void Show() { display_.Present(screen_, CursorStyle::kHidden); }

 private:
  Display& display_;
  Screen screen_;
};

std::string HexByte(unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (const unsigned char byte : bytes) {
    if (!hex.empty()) hex += ' ';
    hex += HexByte(byte);
  }
  return hex;
}

// Control bytes in caret notation (ESC is ^[), bytes beyond ASCII as \xNN.
std::string Caret(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (byte < 0x20 || byte == 0x7F) {
      text += '^';
      text += static_cast<char>(byte ^ 0x40);
    } else if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += "\\x" + HexByte(byte);
    }
  }
  return text;
}

std::string BytesLine(std::string_view bytes) {
  return "bytes " + Hex(bytes) + "   " + Caret(bytes);
}

std::string KeyLine(const Key& key) {
  std::ostringstream line;
  line << "  key ";
  PrintTo(key, &line);
  const std::string text = KeyText(key);
  line << "   PollKey " << (text.empty() ? "nothing" : Hex(text));
  return line.str();
}

std::string Header(const Terminal& terminal) {
  const char* term = std::getenv("TERM");
  return "velquora_keycodes: TERM=" + std::string(term ? term : "") + ", " +
         std::to_string(terminal.keys().size()) + " key strings from terminfo";
}

// Shows what arrives until Ctrl+C comes twice in a row or a break is asked.
void Run(Terminal& terminal) {
  Log log(terminal);
  log.Line(Header(terminal));
  log.Line("Press keys; Ctrl+C twice in a row ends.");
  KeyDecoder decoder(terminal.keys());
  int ctrl_c_run = 0;
  for (;;) {
    log.Show();
    std::string bytes;
    const Millis now = terminal.Wait(decoder.Deadline(), bytes);
    if (terminal.BreakRequested()) return;
    if (!bytes.empty()) {
      log.Line(BytesLine(bytes));
      decoder.Feed(bytes, now);
    }
    decoder.Expire(now);
    for (;;) {
      const std::optional<Key> key = decoder.Next();
      if (!key) break;
      log.Line(KeyLine(*key));
      ctrl_c_run = *key == Key::Char(chars::kCtrlC) ? ctrl_c_run + 1 : 0;
      if (ctrl_c_run == 2) {
        log.Show();
        return;
      }
      if (ctrl_c_run == 1) log.Line("  (Ctrl+C again ends)");
    }
  }
}

}  // namespace
}  // namespace velquora

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    const bool help = argument == "-h" || argument == "--help";
    std::fputs(velquora::kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
  }
  const velquora::Result<std::unique_ptr<velquora::Terminal>> terminal = velquora::Terminal::Open();
  if (!terminal) {
    // TERM's value may be in it.
    velquora::WriteErrorText("velquora_keycodes: " + terminal.refusal().text);
    return velquora::kExitRefused;
  }
  try {
    velquora::Run(**terminal);
  } catch (const velquora::ProgramExit& exit) {
    return exit.status;  // the terminal went away
  }
  return 0;
}
