// Decodes what terminals send for keys into PC keys.
//
// Forms understood (ESC = 1B, CSI = ESC [, SS3 = ESC O):
//   CSI A..D, H, F        cursor keys, Home, End (xterm, VTE normal mode)
//   SS3 A..D, H, F        the same in application cursor mode
//   SS3 P..S              F1-F4 (xterm, VTE)
//   CSI n ~               editing and function keys (xterm; tmux and the
//                         Linux console send CSI 1~ / 4~ for Home / End)
//   CSI 1;N X, CSI n;N ~  the same keys with modifiers, N = 1 + Shift 1 +
//                         Alt 2 + Ctrl 4 (xterm, VTE, tmux)
//   CSI Z                 Shift+Tab
//   CSI [ A..E            F1-F5 on the Linux console
//   ESC key               Alt+key (tmux, VTE, the console, xterm with
//                         metaSendsEscape)
// Anything else that parses as a sequence (mouse and focus reports, device
// reports, OSC strings) is consumed whole and yields Key::None().

#include "frontend/key_decoder.h"

#include <array>
#include <charconv>

#include "frontend/cp437.h"

namespace velquora {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr std::uint8_t kBelByte = 0x07;
constexpr std::uint8_t kDelByte = 0x7F;

// A PC key's scan codes alone and with each modifier; 0 where the PC has no
// such key combination.
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// Shift with a cursor-pad key gives the plain key's code, as on a PC.
constexpr ScanCodes kUp{72, 72, 141, 152}, kDown{80, 80, 145, 160};
constexpr ScanCodes kRight{77, 77, 116, 157}, kLeft{75, 75, 115, 155};
constexpr ScanCodes kHome{71, 71, 119, 151}, kEnd{79, 79, 117, 159};
constexpr ScanCodes kPgUp{73, 73, 132, 153}, kPgDn{81, 81, 118, 161};
constexpr ScanCodes kIns{82, 82, 146, 162}, kDel{83, 83, 147, 163};
constexpr ScanCodes kShiftTab{15, 15, 0, 0};

constexpr ScanCodes FunctionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
          static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

// Every terminal variant of a key folds into one row: the final byte and the
// first number of the sequence (1 for the letter forms, where "CSI A" and
// "CSI 1;N A" are the same key). SS3 uses the letter rows only.
struct Form {
  char final;
  int number;
  ScanCodes codes;
};
constexpr std::array kForms{
    Form{'A', 1, kUp},
    Form{'B', 1, kDown},
    Form{'C', 1, kRight},
    Form{'D', 1, kLeft},
    Form{'H', 1, kHome},
    Form{'F', 1, kEnd},
    Form{'Z', 1, kShiftTab},
    Form{'P', 1, FunctionKey(1)},  // SS3 P, and CSI 1;N P from xterm with modifiers
    Form{'Q', 1, FunctionKey(2)},
    Form{'R', 1, FunctionKey(3)},
    Form{'S', 1, FunctionKey(4)},
    Form{'~', 1, kHome},  // tmux, Linux console
    Form{'~', 2, kIns},
    Form{'~', 3, kDel},
    Form{'~', 4, kEnd},  // tmux, Linux console
    Form{'~', 5, kPgUp},
    Form{'~', 6, kPgDn},
    Form{'~', 7, kHome},
    Form{'~', 8, kEnd},  // rxvt-style
    Form{'~', 11, FunctionKey(1)},
    Form{'~', 12, FunctionKey(2)},  // rxvt-style F1-F4
    Form{'~', 13, FunctionKey(3)},
    Form{'~', 14, FunctionKey(4)},
    Form{'~', 15, FunctionKey(5)},
    Form{'~', 17, FunctionKey(6)},
    Form{'~', 18, FunctionKey(7)},
    Form{'~', 19, FunctionKey(8)},
    Form{'~', 20, FunctionKey(9)},
    Form{'~', 21, FunctionKey(10)},
    Form{'~', 23, FunctionKey(11)},
    Form{'~', 24, FunctionKey(12)},
};

// The byte of a plain key: control characters are keys of their own.
Key ByteKey(std::uint8_t byte) {
  if (byte == 0x00) return Key::Special(scan::kCtrlAt);       // Ctrl+2, Ctrl+@, Ctrl+Space
  if (byte == kDelByte) return Key::Char(chars::kBackspace);  // most terminals' Backspace
  return Key::Char(byte);
}

// ESC then a letter, digit, - or =: the PC's Alt scan codes, which follow
// the keyboard's rows rather than the alphabet.
std::optional<std::uint8_t> AltScan(std::uint8_t byte) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm",
                                               "1234567890-="};
  static constexpr std::uint8_t kFirst[] = {16, 30, 44, 120};
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    const auto at = kRows[row].find(static_cast<char>(byte));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[row] + at);
  }
  return std::nullopt;
}

// The numbers of a parameter string: "", "n" or "n;N" (an empty field is the
// default 1). Anything else (private markers, intermediates, more fields)
// is no key's.
std::optional<std::array<int, 2>> ParseParams(std::string_view params) {
  std::array<int, 2> numbers{1, 1};
  std::size_t field = 0;
  while (true) {
    if (field == numbers.size()) return std::nullopt;
    const auto end = params.find(';');
    const auto text = params.substr(0, end);
    if (!text.empty()) {
      if (text.size() > 3) return std::nullopt;
      const auto [ptr, ec] =
          std::from_chars(text.data(), text.data() + text.size(), numbers[field]);
      if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    }
    if (end == std::string_view::npos) return numbers;
    params.remove_prefix(end + 1);
    ++field;
  }
}

// The key of a complete CSI (or SS3) sequence, or Key::None().
Key DecodeSequence(std::string_view params, char final, bool csi) {
  if (!csi && final == '~') return Key::None();
  const auto numbers = ParseParams(params);
  if (!numbers) return Key::None();
  const auto [number, modifier] = *numbers;
  if (modifier < 1 || modifier > 8) return Key::None();
  for (const Form& form : kForms) {
    if (form.final != final || form.number != number) continue;
    // Alt wins over Ctrl, and Ctrl over Shift, as on a PC.
    const int mods = modifier - 1;
    const std::uint8_t code = (mods & 2)   ? form.codes.alt
                              : (mods & 4) ? form.codes.ctrl
                              : (mods & 1) ? form.codes.shift
                                           : form.codes.plain;
    return code == 0 ? Key::None() : Key::Special(code);
  }
  return Key::None();
}

// The character of a complete UTF-8 sequence, refusing what UTF-8 forbids
// (overlong forms, surrogates, beyond U+10FFFF) and what code page 437 lacks.
Key Utf8Key(char32_t value, int length) {
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF) return Key::None();
  if (value >= 0xD800 && value <= 0xDFFF) return Key::None();
  const auto code = UnicodeToCp437(value);
  return code ? Key::Char(*code) : Key::None();
}

bool IsContinuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  Expire(now);
  for (const char byte : bytes)
    Step(static_cast<std::uint8_t>(byte), now);
}

void KeyDecoder::Expire(Millis now) {
  if (state_ == State::kEsc && now - pending_since_ >= kEscTimeout) {
    Finish(Key::Char(chars::kEsc));
  }
}

std::optional<Millis> KeyDecoder::Deadline() const {
  if (state_ != State::kEsc) return std::nullopt;
  return pending_since_ + kEscTimeout;
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::kGround;
  pending_.clear();
}

void KeyDecoder::Finish(Key key) {
  keys_.push_back(key);
  state_ = State::kGround;
  pending_.clear();
}

void KeyDecoder::Abort(std::uint8_t byte, Millis now) {
  Finish(Key::None());
  Step(byte, now);
}

void KeyDecoder::Step(std::uint8_t byte, Millis now) {
  switch (state_) {
    case State::kGround:
      StepGround(byte, now);
      break;
    case State::kEsc:
      StepEsc(byte, now);
      break;
    case State::kCsi:
    case State::kSs3:
      StepSequence(byte, now);
      break;
    case State::kConsoleF:
      StepConsoleF(byte, now);
      break;
    case State::kMouse:
      StepMouse();
      break;
    case State::kString:
      StepString(byte, now);
      break;
    case State::kUtf8:
      StepUtf8(byte, now);
      break;
  }
}

void KeyDecoder::StepGround(std::uint8_t byte, Millis now) {
  if (byte == kEscByte) {
    state_ = State::kEsc;
    pending_since_ = now;
  } else if (byte < 0x80) {
    keys_.push_back(ByteKey(byte));
  } else if (!StartUtf8(byte, false)) {
    keys_.push_back(Key::None());  // a stray continuation byte or a bad lead
  }
}

void KeyDecoder::StepEsc(std::uint8_t byte, Millis now) {
  if (byte == '[') return EnterSequence(State::kCsi);
  if (byte == 'O') return EnterSequence(State::kSs3);
  if (byte == ']') return EnterSequence(State::kString);
  if (byte == kEscByte) {
    // The first ESC was the Esc key; the second may start a sequence.
    keys_.push_back(Key::Char(chars::kEsc));
    pending_since_ = now;
    return;
  }
  if (byte == kDelByte) return Finish(Key::Special(scan::kAltBackspace));
  if (const auto alt = AltScan(byte)) return Finish(Key::Special(*alt));
  // A control byte is a key of its own (Alt+Enter must not swallow Enter).
  if (byte < 0x20) return Abort(byte, now);
  // Alt with a non-ASCII key: consume the whole character.
  if (byte >= 0x80 && StartUtf8(byte, true)) return;
  Finish(Key::None());
}

void KeyDecoder::EnterSequence(State state) {
  state_ = state;
  pending_.clear();
  overflow_ = false;
}

void KeyDecoder::StepSequence(std::uint8_t byte, Millis now) {
  const bool csi = state_ == State::kCsi;
  const bool bare = pending_.empty() && !overflow_;
  if (byte >= 0x20 && byte <= 0x3F) {
    // Parameter and intermediate bytes; past the bound only their count is lost.
    if (pending_.size() < kMaxSequence) {
      pending_.push_back(static_cast<char>(byte));
    } else {
      overflow_ = true;
    }
  } else if (byte >= 0x40 && byte <= 0x7E) {
    if (csi && bare && byte == '[') {
      state_ = State::kConsoleF;
    } else if (csi && bare && byte == 'M') {
      state_ = State::kMouse;  // X10 mouse report: button, column, row as raw bytes
      mouse_left_ = 3;
    } else {
      Finish(overflow_ ? Key::None() : DecodeSequence(pending_, static_cast<char>(byte), csi));
    }
  } else {
    Abort(byte, now);  // a control or non-ASCII byte cannot be part of a sequence
  }
}

void KeyDecoder::StepConsoleF(std::uint8_t byte, Millis now) {
  if (byte < 0x20 || byte >= kDelByte) return Abort(byte, now);
  if (byte >= 'A' && byte <= 'E') return Finish(Key::Special(FunctionKey(byte - 'A' + 1).plain));
  Finish(Key::None());
}

void KeyDecoder::StepMouse() {
  if (--mouse_left_ == 0) Finish(Key::None());
}

void KeyDecoder::StepString(std::uint8_t byte, Millis now) {
  // Ended by BEL, or by ESC (ESC \ is the string terminator; the ESC starts
  // anew and the backslash after it is consumed as an unknown Alt key).
  if (byte == kBelByte) return Finish(Key::None());
  if (byte < 0x20 || byte == kDelByte) return Abort(byte, now);
  // The string's text is consumed without being kept.
}

bool KeyDecoder::StartUtf8(std::uint8_t lead, bool after_esc) {
  // The length follows from the lead byte alone; C0, C1 and F5-F7 then fail
  // the checks of a complete character, so a bad sequence is one key.
  if (lead >= 0xC0 && lead <= 0xDF) {
    utf8_length_ = 2;
    utf8_value_ = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    utf8_length_ = 3;
    utf8_value_ = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF7) {
    utf8_length_ = 4;
    utf8_value_ = lead & 0x07;
  } else {
    return false;
  }
  utf8_left_ = utf8_length_ - 1;
  utf8_alt_ = after_esc;
  state_ = State::kUtf8;
  return true;
}

void KeyDecoder::StepUtf8(std::uint8_t byte, Millis now) {
  // A truncated character is refused and the byte that cut it short decoded.
  if (!IsContinuation(byte)) return Abort(byte, now);
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_left_ > 0) return;
  Finish(utf8_alt_ ? Key::None() : Utf8Key(utf8_value_, utf8_length_));
}

}  // namespace velquora
