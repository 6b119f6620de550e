// Decodes what terminals send for keys into PC keys.
//
// The terminal's own key strings (its terminfo entry, as a KeyTable) are
// looked up first; then the built-in forms, which cover xterm and the
// terminals that follow it (ESC = 1B, CSI = ESC [, SS3 = ESC O):
//   CSI A..D, H, F        cursor keys, Home, End (xterm, VTE normal mode)
//   SS3 A..D, H, F        the same in application cursor mode
//   SS3 P..S              F1-F4 (xterm, VTE); SS3 N P..S with a modifier (konsole)
//   CSI n ~               editing and function keys (xterm; tmux and the
//                         Linux console send CSI 1~ / 4~ for Home / End)
//   CSI 1;N X, CSI n;N ~  the same keys with modifiers, N = 1 + Shift 1 +
//                         Alt 2 + Ctrl 4 (xterm, VTE, tmux)
//   CSI n $, ^, @         rxvt: the CSI n ~ keys with Shift, Ctrl, Ctrl+Shift
//   CSI a..d, SS3 a..d    rxvt: Shift and Ctrl with the cursor keys
//   SS3 M, SS3 j..o       the numeric keypad in application mode: Enter and
//                         * + , - /
//   SS3 p..y, SS3 n       its digit keys and dot with NumLock off (urxvt,
//                         st): Ins End Down PgDn Left, the centre key
//                         (refused), Right Home Up PgUp, and Del
//   CSI Z                 Shift+Tab
//   CSI [ A..E            F1-F5 on the Linux console
//   CSI O [0-9;]... X     no key, read whole (X a letter): qterminal's keypad
//                         centre sends CSI O E, terminology's Alt+F1-F3
//                         CSI O 3 P..R; CSI O alone is a focus report
//   ESC key               Alt+key (tmux, VTE, the console, xterm with
//                         metaSendsEscape); ESC with a control byte is one
//                         key (ESC TAB: Shift+Tab on the console)
//   ESC sequence          the sequence's key with Alt (urxvt, iTerm2)
// Anything else that parses as a sequence (mouse and focus reports, device
// reports, strings) is consumed whole and yields Key::None().

#include "frontend/keyboard/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/utf8.h"
#include "frontend/console/cp437.h"

namespace velquora {
namespace {

constexpr std::size_t kIntroducerLength = 2;  // ESC [ or ESC O

// The keys of the letter forms: "CSI A" and "CSI 1;N A" are the same key.
struct LetterForm {
  char final;
  PadKey key;
};
constexpr std::array kLetterForms{
    LetterForm{'A', PadKey::kUp},      LetterForm{'B', PadKey::kDown},
    LetterForm{'C', PadKey::kRight},   LetterForm{'D', PadKey::kLeft},
    LetterForm{'H', PadKey::kHome},    LetterForm{'F', PadKey::kEnd},
    LetterForm{'Z', PadKey::kBackTab}, LetterForm{'P', FunctionKey(1)},
    LetterForm{'Q', FunctionKey(2)},   LetterForm{'R', FunctionKey(3)},
    LetterForm{'S', FunctionKey(4)},
};

// The keys of the CSI n ~ forms by their number.
struct NumberForm {
  int number;
  PadKey key;
};
constexpr std::array kNumberForms{
    NumberForm{1, PadKey::kHome},  // tmux, Linux console
    NumberForm{2, PadKey::kIns},     NumberForm{3, PadKey::kDel},
    NumberForm{4, PadKey::kEnd},  // tmux, Linux console
    NumberForm{5, PadKey::kPgUp},    NumberForm{6, PadKey::kPgDn},
    NumberForm{7, PadKey::kHome},    NumberForm{8, PadKey::kEnd},     // rxvt
    NumberForm{11, FunctionKey(1)},  NumberForm{12, FunctionKey(2)},  // rxvt F1-F4
    NumberForm{13, FunctionKey(3)},  NumberForm{14, FunctionKey(4)},
    NumberForm{15, FunctionKey(5)},  NumberForm{17, FunctionKey(6)},
    NumberForm{18, FunctionKey(7)},  NumberForm{19, FunctionKey(8)},
    NumberForm{20, FunctionKey(9)},  NumberForm{21, FunctionKey(10)},
    NumberForm{23, FunctionKey(11)}, NumberForm{24, FunctionKey(12)},
};

// The rxvt arrows: CSI a-d with Shift, SS3 a-d with Ctrl.
constexpr std::array kRxvtArrows{PadKey::kUp, PadKey::kDown, PadKey::kRight, PadKey::kLeft};

// The numbers of a parameter string: none, "n" or "n;N" (an empty field is
// the default 1). Anything else (private markers, intermediates, more
// fields) is no key's.
struct Params {
  int count = 0;
  int first = 1;
  int second = 1;
};

std::optional<Params> ParseParams(std::string_view text) {
  Params params;
  if (text.empty()) return params;
  int* fields[] = {&params.first, &params.second};
  for (int* field : fields) {
    const auto end = text.find(';');
    const auto number = text.substr(0, end);
    if (number.size() > 3) return std::nullopt;
    if (!number.empty()) {
      const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), *field);
      if (ec != std::errc{} || ptr != number.data() + number.size()) return std::nullopt;
    }
    ++params.count;
    if (end == std::string_view::npos) return params;
    text.remove_prefix(end + 1);
  }
  return std::nullopt;
}

// xterm's modifier parameter as modifier bits; nothing beyond Ctrl+Alt+Shift.
std::optional<std::uint8_t> ModifierBits(int parameter) {
  if (parameter < 1 || parameter > 8) return std::nullopt;
  return static_cast<std::uint8_t>(parameter - 1);
}

std::optional<PadKey> LetterKey(char final) {
  for (const LetterForm& form : kLetterForms) {
    if (form.final == final) return form.key;
  }
  return std::nullopt;
}

std::optional<PadKey> NumberKey(int number) {
  for (const NumberForm& form : kNumberForms) {
    if (form.number == number) return form.key;
  }
  return std::nullopt;
}

std::optional<KeyMeaning> WithModifier(std::optional<PadKey> key, int parameter) {
  const auto bits = ModifierBits(parameter);
  if (!key || !bits) return std::nullopt;
  return KeyMeaning::Pad(*key, *bits);
}

std::optional<KeyMeaning> CsiMeaning(const Params& params, char final) {
  if (final == '~') return WithModifier(NumberKey(params.first), params.second);
  // rxvt ends its modified editing keys with these instead of ~.
  if (params.count == 1 && (final == '$' || final == '^' || final == '@')) {
    const auto key = NumberKey(params.first);
    if (!key) return std::nullopt;
    const std::uint8_t bits = final == '$'   ? modifier::kShift
                              : final == '^' ? modifier::kCtrl
                                             : modifier::kCtrl | modifier::kShift;
    return KeyMeaning::Pad(*key, bits);
  }
  if (params.count == 0 && final >= 'a' && final <= 'd') {
    return KeyMeaning::Pad(kRxvtArrows[final - 'a'], modifier::kShift);
  }
  if (params.first != 1) return std::nullopt;
  return WithModifier(LetterKey(final), params.second);
}

// The keypad's digit keys and its dot in application mode, SS3 p to y and
// SS3 n by the digit's place. Terminals send them so only with NumLock off
// (with NumLock on they send the digits themselves), so they are the keys
// printed under the digits: 0 Ins, 1 End, 2 Down ... 9 PgUp, and . Del.
std::optional<KeyMeaning> NumLockOffKey(char final) {
  static constexpr std::array<std::optional<PadKey>, 10> kByDigit = {
      PadKey::kIns, PadKey::kEnd,   PadKey::kDown, PadKey::kPgDn, PadKey::kLeft,
      std::nullopt, PadKey::kRight, PadKey::kHome, PadKey::kUp,   PadKey::kPgUp,
  };
  if (final == 'n') return KeyMeaning::Pad(PadKey::kDel);
  if (final < 'p' || final > 'y') return std::nullopt;
  const auto key = kByDigit[static_cast<std::size_t>(final - 'p')];
  return key ? std::optional(KeyMeaning::Pad(*key)) : std::nullopt;
}

std::optional<KeyMeaning> Ss3Meaning(const Params& params, char final) {
  if (params.count == 0) {
    if (final >= 'a' && final <= 'd')
      return KeyMeaning::Pad(kRxvtArrows[final - 'a'], modifier::kCtrl);
    if (final == 'M') return KeyMeaning::Char(chars::kEnter);
    if (const auto key = NumLockOffKey(final)) return *key;
    // The operators * + , - / are their characters plus 0x40.
    if (final == 'j' || final == 'k' || final == 'l' || final == 'm' || final == 'o')
      return KeyMeaning::Char(static_cast<std::uint8_t>(final - 0x40));
    if (final == 'u') return std::nullopt;  // the centre key has no PC key
  }
  // SS3 N X (konsole) and SS3 1;N X carry a modifier.
  const int parameter = params.count == 1 ? params.first : params.second;
  if (params.count == 2 && params.first != 1) return std::nullopt;
  return WithModifier(LetterKey(final), parameter);
}

// The built-in meaning of a whole sequence, from its ESC to its final byte.
std::optional<KeyMeaning> BuiltInMeaning(std::string_view sequence) {
  if (sequence.starts_with("\x1b[[")) {
    const char key = sequence[3];
    if (sequence.size() == 4 && key >= 'A' && key <= 'E')
      return KeyMeaning::Pad(FunctionKey(key - 'A' + 1));
    return std::nullopt;
  }
  const auto params = ParseParams(sequence.substr(kIntroducerLength, sequence.size() - 3));
  if (!params) return std::nullopt;
  return sequence[1] == '[' ? CsiMeaning(*params, sequence.back())
                            : Ss3Meaning(*params, sequence.back());
}

// The byte of a plain key: control characters are keys of their own.
Key ByteKey(std::uint8_t byte) {
  if (byte == 0x00) return Key::Special(scan::kCtrlAt);          // Ctrl+2, Ctrl+@, Ctrl+Space
  if (byte == chars::kDel) return Key::Char(chars::kBackspace);  // most terminals' Backspace
  return Key::Char(byte);
}

// The character of a complete UTF-8 sequence, refusing what UTF-8 forbids
// (overlong forms, surrogates, beyond U+10FFFF) and what code page 437 lacks.
// A glyph whose code is a control code stays a typed character.
Key Utf8Key(char32_t value, int length) {
  if (!IsUtf8Scalar(value, length)) return Key::None();
  const auto code = UnicodeToCp437(value);
  if (!code) return Key::None();
  return *code < 0x20 || *code == chars::kDel ? Key::Glyph(*code) : Key::Char(*code);
}

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, Millis now) {
  Expire(now);
  for (const char byte : bytes)
    Step(static_cast<std::uint8_t>(byte), now);
  if (!bytes.empty()) last_byte_ = now;
}

void KeyDecoder::Expire(Millis now) {
  const std::optional<Millis> deadline = Deadline();
  if (deadline && now >= *deadline) Finish(UnfinishedKey());
}

// The one statement of the quiet-time rule: the expiry and the wait both
// ask it, so the two can never disagree on the moment by a rounding or an
// off-by-one and leave the caller waiting for a deadline already past.
std::optional<Millis> KeyDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ + kQuietTime;
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  ToGround();
}

void KeyDecoder::Finish(Key key) {
  keys_.push_back(key);
  ToGround();
}

void KeyDecoder::ToGround() {
  state_ = State::kGround;
  sequence_.clear();
  alt_ = false;
}

void KeyDecoder::Abort(std::uint8_t byte, Millis now) {
  Finish(Key::None());
  Step(byte, now);
}

void KeyDecoder::Step(std::uint8_t byte, Millis now) {
  switch (state_) {
    case State::kGround: return StepGround(byte);
    case State::kEsc: return StepEsc(byte, now);
    case State::kCsi:
    case State::kSs3: return StepSequence(byte, now);
    case State::kConsoleF: return StepConsoleF(byte, now);
    case State::kMouse: return StepMouse(byte, now);
    case State::kCsiO: return StepCsiO(byte, now);
    case State::kString: return StepString(byte, now);
    case State::kStringEsc: return StepStringEsc(byte, now);
    case State::kUtf8: return StepUtf8(byte, now);
  }
}

void KeyDecoder::StepGround(std::uint8_t byte) {
  if (byte == chars::kEsc) {
    state_ = State::kEsc;
    sequence_.assign(1, static_cast<char>(byte));
    alt_ = false;
    overflow_ = false;
  } else if (byte < 0x80) {
    keys_.push_back(ByteKey(byte));
  } else if (!StartUtf8(byte, false)) {
    keys_.push_back(Key::None());  // a stray continuation byte or a bad lead
  }
}

void KeyDecoder::StepEsc(std::uint8_t byte, Millis now) {
  if (byte == chars::kEsc && !alt_) {
    // ESC ESC: Alt with Esc, unless a sequence follows, which then has Alt.
    alt_ = true;
    return Append(byte);
  }
  if (alt_ && byte != '[' && byte != 'O') return Abort(byte, now);
  Append(byte);
  if (const auto key = TableKeyEndingHere()) return Finish(*key);
  switch (byte) {
    case '[': state_ = State::kCsi; return;
    case 'O': state_ = State::kSs3; return;
    case ']':  // OSC
    case 'P':  // DCS
    case '_':  // APC
      state_ = State::kString;
      return;
    default: break;
  }
  // Alt with a non-ASCII key: consume the whole character.
  if (byte >= 0x80 && StartUtf8(byte, true)) return;
  // A control byte after ESC is Alt with that key: one key, never also the
  // control key itself (Alt+Enter must not accept the line).
  Finish(AltKey(byte));
}

void KeyDecoder::Append(std::uint8_t byte) {
  if (sequence_.size() < kMaxSequence) {
    sequence_.push_back(static_cast<char>(byte));
  } else {
    overflow_ = true;  // past the bound only the bytes' count is lost
  }
}

std::string_view KeyDecoder::Body() const {
  return std::string_view(sequence_).substr(alt_ ? 1 : 0);
}

std::optional<Key> KeyDecoder::TableKeyEndingHere() const {
  if (table_.empty() || overflow_) return std::nullopt;
  if (const KeyMeaning* row = table_.FindComplete(sequence_)) return PcKeyOf(*row, false);
  if (alt_) {
    if (const KeyMeaning* row = table_.FindComplete(Body())) return PcKeyOf(*row, true);
  }
  return std::nullopt;
}

void KeyDecoder::StepSequence(std::uint8_t byte, Millis now) {
  // A control or non-ASCII byte cannot be part of a sequence.
  if (byte < 0x20 || byte >= chars::kDel) return Abort(byte, now);
  const bool csi = state_ == State::kCsi;
  const bool bare = Body().size() == kIntroducerLength && !overflow_;
  Append(byte);
  if (const auto key = TableKeyEndingHere()) return Finish(*key);
  if (byte <= 0x3F) {
    // Parameter and intermediate bytes; rxvt ends a key with $ after its number.
    const std::string_view body = Body();
    if (csi && byte == '$' && !overflow_ &&
        IsDigits(body.substr(kIntroducerLength, body.size() - kIntroducerLength - 1))) {
      Complete();
    }
    return;
  }
  if (csi && bare && byte == '[') {
    state_ = State::kConsoleF;
  } else if (csi && bare && byte == 'M') {
    state_ = State::kMouse;  // X10 mouse report: button, column, row as raw bytes
    mouse_left_ = 3;
  } else if (csi && bare && byte == 'O') {
    state_ = State::kCsiO;
  } else {
    Complete();
  }
}

void KeyDecoder::Complete() {
  Finish(SequenceKey());
}

Key KeyDecoder::SequenceKey() const {
  if (overflow_) return Key::None();
  if (const KeyMeaning* row = table_.Find(sequence_)) return PcKeyOf(*row, false);
  if (alt_) {
    if (const KeyMeaning* row = table_.Find(Body())) return PcKeyOf(*row, true);
  }
  const auto meaning = BuiltInMeaning(Body());
  return meaning ? PcKeyOf(*meaning, alt_) : Key::None();
}

Key KeyDecoder::UnfinishedKey() const {
  if (state_ == State::kEsc) return alt_ ? Key::None() : Key::Char(chars::kEsc);
  // Nothing after ESC O or ESC P: the user's Alt+Shift+O or Alt+Shift+P.
  const bool introducer_only =
      state_ == State::kCsi || state_ == State::kSs3 || state_ == State::kString;
  if (introducer_only && !alt_ && sequence_.size() == kIntroducerLength) {
    return AltKey(static_cast<std::uint8_t>(sequence_[1]));
  }
  return Key::None();
}

void KeyDecoder::StepConsoleF(std::uint8_t byte, Millis now) {
  if (byte < 0x20 || byte >= chars::kDel) return Abort(byte, now);
  Append(byte);
  Complete();
}

void KeyDecoder::StepMouse(std::uint8_t byte, Millis now) {
  // The report's bytes are 32 and more; a control byte is a key typed after
  // a CSI M that was no mouse report.
  if (byte < 0x20) return Abort(byte, now);
  if (--mouse_left_ == 0) Finish(Key::None());
}

// What follows CSI O at once belongs to it up to a letter, when it is
// digits and semicolons: qterminal and terminology put their keys' forms
// there, and the rest of one must not be typed as text after the bell.
// Anything else ends CSI O, a key of its own, and is decoded afresh.
void KeyDecoder::StepCsiO(std::uint8_t byte, Millis now) {
  const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
  if (!letter && (byte < '0' || byte > '9') && byte != ';') return Abort(byte, now);
  Append(byte);
  if (const auto key = TableKeyEndingHere()) return Finish(*key);
  if (letter) Finish(Key::None());
}

void KeyDecoder::StepString(std::uint8_t byte, Millis now) {
  if (byte == chars::kBel) return Finish(Key::None());
  if (byte == chars::kEsc) {
    state_ = State::kStringEsc;
    return;
  }
  if (byte < 0x20 || byte == chars::kDel) return Abort(byte, now);
  Append(byte);  // only so that the string is known to have text
}

void KeyDecoder::StepStringEsc(std::uint8_t byte, Millis now) {
  // ESC backslash is the string's terminator and belongs to it; any other
  // ESC cuts the string short and starts anew.
  if (byte == '\\') return Finish(Key::None());
  Finish(Key::None());
  Step(chars::kEsc, now);
  Step(byte, now);
}

bool KeyDecoder::StartUtf8(std::uint8_t lead, bool after_esc) {
  // The length follows from the lead byte alone; C0, C1 and F5-F7 then fail
  // the checks of a complete character, so a bad sequence is one key.
  const Utf8Lead form = Utf8LeadOf(lead);
  if (form.length < 2) return false;
  utf8_length_ = form.length;
  utf8_value_ = form.bits;
  utf8_left_ = utf8_length_ - 1;
  utf8_alt_ = after_esc;
  state_ = State::kUtf8;
  return true;
}

void KeyDecoder::StepUtf8(std::uint8_t byte, Millis now) {
  // A truncated character is refused and the byte that cut it short decoded.
  if (!IsUtf8Continuation(byte)) return Abort(byte, now);
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_left_ > 0) return;
  Finish(utf8_alt_ ? Key::None() : Utf8Key(utf8_value_, utf8_length_));
}

}  // namespace velquora
