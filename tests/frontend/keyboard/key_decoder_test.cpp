#include "frontend/keyboard/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "frontend/console/cp437.h"
#include "frontend/keyboard/key_table.h"

namespace velquora {
namespace {

using namespace std::chrono_literals;

const Key kEsc = Key::Char(chars::kEsc);
const Key kNone = Key::None();

std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.Next())
    keys.push_back(*key);
  return keys;
}

// All bytes in one read, then enough silence to decide a trailing Esc.
std::vector<Key> DecodeWhole(std::string_view bytes, const KeyTable& table = {}) {
  KeyDecoder decoder(table);
  decoder.Feed(bytes, 1000ms);
  decoder.Expire(2000ms);
  return Drain(decoder);
}

// The bytes in reads of the given lengths, 1 ms apart (well inside the Esc
// window), then silence.
std::vector<Key> DecodeInReads(std::string_view bytes, const std::vector<std::size_t>& lengths,
                               const KeyTable& table = {}) {
  KeyDecoder decoder(table);
  Millis now = 1000ms;
  for (const std::size_t length : lengths) {
    decoder.Feed(bytes.substr(0, length), now);
    bytes.remove_prefix(std::min(length, bytes.size()));
    now += 1ms;
  }
  decoder.Feed(bytes, now);
  decoder.Expire(now + 1000ms);
  return Drain(decoder);
}

// Decodes the bytes whole, split in two at every position, and one byte per
// read; every way must give `expected`.
void ExpectKeysAnySplit(std::string_view bytes, const std::vector<Key>& expected,
                        const KeyTable& table = {}) {
  EXPECT_EQ(DecodeWhole(bytes, table), expected) << "in one read";
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    EXPECT_EQ(DecodeInReads(bytes, {at}, table), expected) << "split after byte " << at;
  }
  EXPECT_EQ(DecodeInReads(bytes, std::vector<std::size_t>(bytes.size(), 1), table), expected)
      << "one byte per read";
}

std::string Csi(std::string_view rest) {
  return "\x1b[" + std::string(rest);
}
std::string Ss3(std::string_view rest) {
  return "\x1bO" + std::string(rest);
}
// The sequence with an ESC before it, as terminals send it with Alt. Built
// by appending: "\x1b" + Csi(...) makes g++ 12 at -O3 see an overlapping
// copy that is not there (-Wrestrict).
std::string EscThen(std::string_view sequence) {
  std::string bytes = "\x1b";
  bytes.append(sequence);
  return bytes;
}

struct Case {
  const char* what;
  std::string bytes;
  Key key;
};

TEST(KeyDecoderTest, PlainBytesAreTheirKeys) {
  const Case cases[] = {
      {"Enter", "\r", Key::Char(13)},
      {"Ctrl+J", "\n", Key::Char(10)},
      {"Tab", "\t", Key::Char(9)},
      {"Backspace as DEL", "\x7f", Key::Char(8)},
      {"Backspace as BS, Ctrl+H", "\x08", Key::Char(8)},
      {"Ctrl+A", "\x01", Key::Char(1)},
      {"Ctrl+C", "\x03", Key::Char(3)},
      {"Ctrl+Z", "\x1a", Key::Char(26)},
      {"Ctrl+\\", "\x1c", Key::Char(28)},
      {"Ctrl+]", "\x1d", Key::Char(29)},
      {"Ctrl+^", "\x1e", Key::Char(30)},
      {"Ctrl+_", "\x1f", Key::Char(31)},
      {"Ctrl+Space", std::string(1, '\0'), Key::Special(scan::kCtrlAt)},
      {"blank", " ", Key::Char(' ')},
      {"letter", "a", Key::Char('a')},
      {"tilde", "~", Key::Char('~')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeWhole(c.bytes), std::vector<Key>{c.key});
  }
}

// Every special key per terminal family, and the line editor's keys that
// arrive as sequences.
TEST(KeyDecoderTest, TerminalSequencesFoldIntoPcKeysAtAnySplit) {
  const Case cases[] = {
      // xterm and VTE, normal cursor mode
      {"Up", Csi("A"), Key::Special(72)},
      {"Down", Csi("B"), Key::Special(80)},
      {"Right", Csi("C"), Key::Special(77)},
      {"Left", Csi("D"), Key::Special(75)},
      {"Home", Csi("H"), Key::Special(71)},
      {"End", Csi("F"), Key::Special(79)},
      {"Ins", Csi("2~"), Key::Special(82)},
      {"Del", Csi("3~"), Key::Special(83)},
      {"PgUp", Csi("5~"), Key::Special(73)},
      {"PgDn", Csi("6~"), Key::Special(81)},
      {"Shift+Tab", Csi("Z"), Key::Special(15)},
      // application cursor mode
      {"SS3 Up", Ss3("A"), Key::Special(72)},
      {"SS3 Down", Ss3("B"), Key::Special(80)},
      {"SS3 Right", Ss3("C"), Key::Special(77)},
      {"SS3 Left", Ss3("D"), Key::Special(75)},
      {"SS3 Home", Ss3("H"), Key::Special(71)},
      {"SS3 End", Ss3("F"), Key::Special(79)},
      // function keys
      {"F1", Ss3("P"), Key::Special(59)},
      {"F2", Ss3("Q"), Key::Special(60)},
      {"F3", Ss3("R"), Key::Special(61)},
      {"F4", Ss3("S"), Key::Special(62)},
      {"F5", Csi("15~"), Key::Special(63)},
      {"F6", Csi("17~"), Key::Special(64)},
      {"F7", Csi("18~"), Key::Special(65)},
      {"F8", Csi("19~"), Key::Special(66)},
      {"F9", Csi("20~"), Key::Special(67)},
      {"F10", Csi("21~"), Key::Special(68)},
      {"F11", Csi("23~"), Key::Special(133)},
      {"F12", Csi("24~"), Key::Special(134)},
      // modified function keys
      {"Shift+F1", Csi("1;2P"), Key::Special(84)},
      {"Shift+F4", Csi("1;2S"), Key::Special(87)},
      {"Shift+F5", Csi("15;2~"), Key::Special(88)},
      {"Shift+F10", Csi("21;2~"), Key::Special(93)},
      {"Shift+F11", Csi("23;2~"), Key::Special(135)},
      {"Shift+F12", Csi("24;2~"), Key::Special(136)},
      {"Ctrl+F1", Csi("1;5P"), Key::Special(94)},
      {"Ctrl+F10", Csi("21;5~"), Key::Special(103)},
      {"Ctrl+F11", Csi("23;5~"), Key::Special(137)},
      {"Ctrl+F12", Csi("24;5~"), Key::Special(138)},
      {"Alt+F1", Csi("1;3P"), Key::Special(104)},
      {"Alt+F10", Csi("21;3~"), Key::Special(113)},
      {"Alt+F11", Csi("23;3~"), Key::Special(139)},
      {"Alt+F12", Csi("24;3~"), Key::Special(140)},
      // Ctrl with cursor-pad keys
      {"Ctrl+Left", Csi("1;5D"), Key::Special(115)},
      {"Ctrl+Right", Csi("1;5C"), Key::Special(116)},
      {"Ctrl+Home", Csi("1;5H"), Key::Special(119)},
      {"Ctrl+End", Csi("1;5F"), Key::Special(117)},
      {"Ctrl+PgUp", Csi("5;5~"), Key::Special(132)},
      {"Ctrl+PgDn", Csi("6;5~"), Key::Special(118)},
      {"Ctrl+Up", Csi("1;5A"), Key::Special(141)},
      {"Ctrl+Down", Csi("1;5B"), Key::Special(145)},
      {"Ctrl+Ins", Csi("2;5~"), Key::Special(146)},
      {"Ctrl+Del", Csi("3;5~"), Key::Special(147)},
      // Alt with cursor-pad keys
      {"Alt+Home", Csi("1;3H"), Key::Special(151)},
      {"Alt+Up", Csi("1;3A"), Key::Special(152)},
      {"Alt+PgUp", Csi("5;3~"), Key::Special(153)},
      {"Alt+Left", Csi("1;3D"), Key::Special(155)},
      {"Alt+Right", Csi("1;3C"), Key::Special(157)},
      {"Alt+End", Csi("1;3F"), Key::Special(159)},
      {"Alt+Down", Csi("1;3B"), Key::Special(160)},
      {"Alt+PgDn", Csi("6;3~"), Key::Special(161)},
      {"Alt+Ins", Csi("2;3~"), Key::Special(162)},
      {"Alt+Del", Csi("3;3~"), Key::Special(163)},
      // Shift with a cursor-pad key is the plain key; combined modifiers
      {"Shift+Up", Csi("1;2A"), Key::Special(72)},
      {"Shift+Del", Csi("3;2~"), Key::Special(83)},
      {"Ctrl+Alt+Left: Alt wins", Csi("1;7D"), Key::Special(155)},
      {"Ctrl+Shift+Left: Ctrl wins", Csi("1;6D"), Key::Special(115)},
      {"Alt+Shift+F1: Alt wins", Csi("1;4P"), Key::Special(104)},
      {"Ctrl+Shift+F5: Ctrl wins", Csi("15;6~"), Key::Special(98)},
      {"Shift+Tab with its modifier", Csi("1;2Z"), Key::Special(15)},
      // tmux
      {"tmux Home", Csi("1~"), Key::Special(71)},
      {"tmux End", Csi("4~"), Key::Special(79)},
      // rxvt-style and older xterm
      {"Home 7~", Csi("7~"), Key::Special(71)},
      {"End 8~", Csi("8~"), Key::Special(79)},
      {"F1 11~", Csi("11~"), Key::Special(59)},
      {"F4 14~", Csi("14~"), Key::Special(62)},
      // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift after the number; a-d arrows
      {"rxvt Shift+End", Csi("8$"), Key::Special(79)},
      {"rxvt Shift+Home", Csi("7$"), Key::Special(71)},
      {"rxvt Shift+Ins", Csi("2$"), Key::Special(82)},
      {"rxvt Shift+Del", Csi("3$"), Key::Special(83)},
      {"rxvt Shift+PgUp", Csi("5$"), Key::Special(73)},
      {"rxvt Shift+PgDn", Csi("6$"), Key::Special(81)},
      {"rxvt Shift+F11", Csi("23$"), Key::Special(135)},
      {"rxvt Ctrl+End", Csi("8^"), Key::Special(117)},
      {"rxvt Ctrl+Home", Csi("7^"), Key::Special(119)},
      {"rxvt Ctrl+Del", Csi("3^"), Key::Special(147)},
      {"rxvt Ctrl+PgUp", Csi("5^"), Key::Special(132)},
      {"rxvt Ctrl+F1", Csi("11^"), Key::Special(94)},
      {"rxvt Ctrl+Shift+End: Ctrl wins", Csi("8@"), Key::Special(117)},
      {"rxvt Ctrl+Shift+Ins", Csi("2@"), Key::Special(146)},
      {"rxvt Ctrl+Up", Ss3("a"), Key::Special(141)},
      {"rxvt Ctrl+Down", Ss3("b"), Key::Special(145)},
      {"rxvt Ctrl+Right", Ss3("c"), Key::Special(116)},
      {"rxvt Ctrl+Left", Ss3("d"), Key::Special(115)},
      {"rxvt Shift+Up", Csi("a"), Key::Special(72)},
      {"rxvt Shift+Down", Csi("b"), Key::Special(80)},
      {"rxvt Shift+Right", Csi("c"), Key::Special(77)},
      {"rxvt Shift+Left", Csi("d"), Key::Special(75)},
      // konsole: SS3 with a modifier
      {"konsole Shift+F1", Ss3("2P"), Key::Special(84)},
      {"konsole Ctrl+F4", Ss3("5S"), Key::Special(97)},
      // the numeric keypad in application mode
      {"keypad Enter", Ss3("M"), Key::Char(13)},
      {"keypad *", Ss3("j"), Key::Char('*')},
      {"keypad +", Ss3("k"), Key::Char('+')},
      {"keypad ,", Ss3("l"), Key::Char(',')},
      {"keypad -", Ss3("m"), Key::Char('-')},
      {"keypad /", Ss3("o"), Key::Char('/')},
      // its digit keys and dot with NumLock off (urxvt, st), by the digit's place
      {"keypad 0 Ins", Ss3("p"), Key::Special(82)},
      {"keypad 1 End", Ss3("q"), Key::Special(79)},
      {"keypad 2 Down", Ss3("r"), Key::Special(80)},
      {"keypad 3 PgDn", Ss3("s"), Key::Special(81)},
      {"keypad 4 Left", Ss3("t"), Key::Special(75)},
      {"keypad 5, the centre key, has no PC key", Ss3("u"), kNone},
      {"keypad 6 Right", Ss3("v"), Key::Special(77)},
      {"keypad 7 Home", Ss3("w"), Key::Special(71)},
      {"keypad 8 Up", Ss3("x"), Key::Special(72)},
      {"keypad 9 PgUp", Ss3("y"), Key::Special(73)},
      {"keypad . Del", Ss3("n"), Key::Special(83)},
      // Alt with a whole sequence (urxvt, iTerm2)
      {"urxvt Alt+Left", EscThen(Csi("D")), Key::Special(155)},
      {"Alt+Up in application mode", EscThen(Ss3("A")), Key::Special(152)},
      {"Alt+Del", EscThen(Csi("3~")), Key::Special(163)},
      {"Alt+F5", EscThen(Csi("15~")), Key::Special(108)},
      {"Alt with Ctrl+Left: Alt wins", EscThen(Csi("1;5D")), Key::Special(155)},
      {"Alt with rxvt Ctrl+End", EscThen(Csi("8^")), Key::Special(159)},
      {"Alt with console F1", EscThen(Csi("[A")), Key::Special(104)},
      {"Alt+keypad 4 with NumLock off", EscThen(Ss3("t")), Key::Special(155)},
      {"Alt+keypad centre key", EscThen(Ss3("u")), kNone},
      {"Alt+Shift+Tab has no code", EscThen(Csi("Z")), kNone},
      {"Alt+keypad Enter is Alt with a control key", EscThen(Ss3("M")), kNone},
      // Linux console
      {"console F1", Csi("[A"), Key::Special(59)},
      {"console F2", Csi("[B"), Key::Special(60)},
      {"console F3", Csi("[C"), Key::Special(61)},
      {"console F4", Csi("[D"), Key::Special(62)},
      {"console F5", Csi("[E"), Key::Special(63)},
      // Alt prefix (tmux, VTE, console)
      {"Alt+Backspace", "\x1b\x7f", Key::Special(scan::kAltBackspace)},
      {"Alt+q", "\x1bq", Key::Special(16)},
      {"Alt+P", "\x1bP", Key::Special(25)},
      {"Alt+a",
       "\x1b"
       "a",
       Key::Special(30)},
      {"Alt+L", "\x1bL", Key::Special(38)},
      {"Alt+z", "\x1bz", Key::Special(44)},
      {"Alt+M", "\x1bM", Key::Special(50)},
      {"Alt+1",
       "\x1b"
       "1",
       Key::Special(120)},
      {"Alt+0",
       "\x1b"
       "0",
       Key::Special(129)},
      {"Alt+-", "\x1b-", Key::Special(130)},
      {"Alt+=", "\x1b=", Key::Special(131)},
      // Alt with a control key: one key, never also the control key
      {"Linux console Shift+Tab", "\x1b\t", Key::Special(scan::kShiftTab)},
      {"Alt+Enter", "\x1b\r", kNone},
      {"Ctrl+Alt+A", "\x1b\x01", kNone},
      {"Ctrl+Alt+C is no break", "\x1b\x03", kNone},
      {"Ctrl+Alt+Space", std::string("\x1b\0", 2), kNone},
      {"Alt+Esc", "\x1b\x1b", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectKeysAnySplit(c.bytes, {c.key});
  }
}

// Alt with a letter or digit is that key's PC scan code, in either letter
// case. The codes are written out one a key from the PC keyboard's table (in
// hex at each row's end), not worked out as the decoder does, so a slip in
// the decoder's rows cannot pass here.
TEST(KeyDecoderTest, AltWithEveryLetterAndDigit) {
  const struct {
    std::string_view keys;
    std::vector<int> codes;  // one a key, in the same order
  } rows[] = {
      {"qwertyuiop", {16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},                        // 10h-19h
      {"asdfghjkl", {30, 31, 32, 33, 34, 35, 36, 37, 38}},                             // 1Eh-26h
      {"zxcvbnm", {44, 45, 46, 47, 48, 49, 50}},                                       // 2Ch-32h
      {"1234567890-=", {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131}},  // 78h-83h
  };
  for (const auto& row : rows) {
    ASSERT_EQ(row.keys.size(), row.codes.size()) << row.keys;
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      const auto expected = Key::Special(static_cast<std::uint8_t>(row.codes[i]));
      // ESC O and ESC P also introduce a sequence and a string: alone, they
      // are Alt+O and Alt+P once the quiet time has passed.
      for (const char key : {row.keys[i], static_cast<char>(std::toupper(row.keys[i]))}) {
        SCOPED_TRACE(std::string("Alt+") + key);
        EXPECT_EQ(DecodeWhole(std::string("\x1b") + key), std::vector<Key>{expected});
      }
    }
  }
}

TEST(KeyDecoderTest, LoneEscIsDecidedByTime) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 100ms);
  EXPECT_EQ(decoder.Deadline(), 150ms);
  decoder.Expire(149ms);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Expire(150ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{kEsc});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);

  // A byte 49 ms after the ESC still makes Alt+key; at 50 ms the Esc is
  // already the Esc key and the byte is typed on its own.
  decoder.Feed("\x1b", 200ms);
  decoder.Feed("a", 249ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Special(30)});
  decoder.Feed("\x1b", 300ms);
  decoder.Feed("a", 350ms);
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{kEsc, Key::Char('a')}));
}

// Whatever is unfinished when input goes quiet for 50 ms is one key, and the
// bytes after the pause are keys of their own: no key press swallows the
// keys typed after it.
TEST(KeyDecoderTest, QuietTimeEndsWhatIsUnfinished) {
  const struct {
    const char* what;
    std::string bytes;
    Key key;
  } cases[] = {
      {"Alt+[", "\x1b[", kNone},
      {"Alt+Shift+O", "\x1bO", Key::Special(scan::kAltO)},
      {"Alt+Shift+P", "\x1bP", Key::Special(scan::kAltP)},
      {"Alt+]", "\x1b]", kNone},
      {"Alt+_", "\x1b_", kNone},
      {"a cut-off CSI", Csi("1;5"), kNone},
      {"a cut-off SS3", Ss3("2"), kNone},
      {"a string without its end", "\x1b]0;title", kNone},
      {"a DCS string with text", "\x1bPq", kNone},
      {"a string's ESC without its backslash", "\x1b]0;t\x1b", kNone},
      {"console F without its letter", Csi("["), kNone},
      {"bare CSI M, no mouse report after it", Csi("M"), kNone},
      {"CSI O, a letter only after the pause", Csi("O"), kNone},
      {"CSI O with digits, no letter", Csi("O3"), kNone},
      {"a mouse report cut short", Csi("M !"), kNone},
      {"half a UTF-8 character", "\xe2\x94", kNone},
      {"Alt+Esc", "\x1b\x1b", kNone},
      {"ESC ESC [", "\x1b\x1b[", kNone},
      {"Esc", "\x1b", kEsc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    decoder.Feed(c.bytes, 100ms);
    EXPECT_EQ(decoder.Deadline(), 150ms);
    decoder.Expire(149ms);
    EXPECT_FALSE(decoder.HasKey());
    // Typed 50 ms after the last byte: decoded afresh.
    decoder.Feed("a\rb", 150ms);
    EXPECT_EQ(Drain(decoder),
              (std::vector<Key>{c.key, Key::Char('a'), Key::Char(13), Key::Char('b')}));
    EXPECT_EQ(decoder.Deadline(), std::nullopt);
  }
}

// The quiet time counts from the last byte, so a sequence that trickles in
// (VTE writes the Alt prefix 2.5 ms before the key) stays whole.
TEST(KeyDecoderTest, QuietTimeCountsFromTheLastByte) {
  KeyDecoder decoder;
  const std::string bytes = Csi("15;5~");
  Millis now = 0ms;
  for (const char byte : bytes) {
    EXPECT_FALSE(decoder.HasKey());
    decoder.Feed(std::string(1, byte), now);
    now += 49ms;
  }
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Special(98)});  // Ctrl+F5
}

// ESC ESC is Alt with Esc, unless a whole sequence follows: then it is that
// sequence's key with Alt. The byte after Alt+Esc is a key of its own.
TEST(KeyDecoderTest, EscEscIsAltWithEscOrWithASequence) {
  const struct {
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"\x1b\x1b", {kNone}},
      {"\x1b\x1b[A", {Key::Special(152)}},
      {"\x1b\x1bOD", {Key::Special(155)}},
      {"\x1b\x1b"
       "a",
       {kNone, Key::Char('a')}},
      {"\x1b\x1b\r", {kNone, Key::Char(13)}},
      {"\x1b\x1b\x1b", {kNone, kEsc}},
      {"\x1b\x1b\x1b[D", {kNone, Key::Special(scan::kLeft)}},
      {"\x1b\x1b[1;5\r", {kNone, Key::Char(13)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    ExpectKeysAnySplit(c.bytes, c.keys);
  }
}

// Sequences nobody asked for are swallowed whole: none of their bytes may
// come out as typed characters, and the key after them decodes normally.
TEST(KeyDecoderTest, UnknownSequencesAreConsumedWhole) {
  const std::string long_csi = Csi(std::string(198, '1') + "m");
  const std::string huge_csi = Csi(std::string(2000, ';') + "~");
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"X10 mouse", Csi("M !!"), {kNone}},
      {"X10 mouse with high raw bytes", Csi("M\x7f\xff\x80"), {kNone}},
      {"SGR mouse press", Csi("<0;12;5M"), {kNone}},
      {"SGR mouse release", Csi("<0;12;5m"), {kNone}},
      {"URXVT mouse", Csi("32;10;20M"), {kNone}},
      {"focus in", Csi("I"), {kNone}},
      {"device attributes", Csi("?1;2c"), {kNone}},
      {"cursor position report", Csi("12;40R"), {kNone}},
      {"unknown tilde key", Csi("99~"), {kNone}},
      {"meta modifier", Csi("1;9A"), {kNone}},
      {"more fields", Csi("1;5;1A"), {kNone}},
      {"intermediate byte", Csi("2 q"), {kNone}},
      {"200-byte CSI", long_csi, {kNone}},
      {"CSI beyond the length bound", huge_csi, {kNone}},
      {"unknown SS3 (keypad 5 with NumLock off)", Ss3("E"), {kNone}},
      {"rxvt form of no key", Csi("99$"), {kNone}},
      {"DECRQM reply: $ after more than a number", Csi("?1;2$y"), {kNone}},
      {"SS3 has no tilde forms", Ss3("2~"), {kNone}},
      {"unknown console key", Csi("[Z"), {kNone}},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07", {kNone}},
      {"OSC ended by ESC \\, which belongs to it", "\x1b]0;title\x1b\\", {kNone}},
      {"DCS reply", "\x1bP1$r0m\x1b\\", {kNone}},
      {"APC", "\x1b_hello\x07", {kNone}},
      {"lone ST", "\x1b\\", {kNone}},
      {"ESC with punctuation", "\x1b.", {kNone}},
      {"Alt with a non-ASCII key", "\x1b\xc3\xa9", {kNone}},
      {"ESC with a stray continuation byte", "\x1b\x80", {kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> expected = c.keys;
    expected.push_back(Key::Char('z'));
    EXPECT_EQ(DecodeWhole(c.bytes + "z"), expected);
    // A few splits suffice for the long ones.
    if (c.bytes.size() <= 32) ExpectKeysAnySplit(c.bytes + "z", expected);
  }
}

// CSI O is the focus-out report, and where digits, semicolons and a letter
// follow it at once, qterminal's and terminology's forms of keys no PC has:
// one key that yields nothing either way, and no stray characters typed.
// Anything else after CSI O is a key of its own.
TEST(KeyDecoderTest, CsiOAndWhatFollowsItAtOnceAreOneKey) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"qterminal's keypad centre", Csi("OE"), {kNone}},
      {"terminology's Alt+F1", Csi("O3P"), {kNone}},
      {"terminology's Alt+F3", Csi("O3R"), {kNone}},
      {"digits and a semicolon", Csi("O1;5Q"), {kNone}},
      {"a lower-case letter", Csi("O3p"), {kNone}},
      {"focus out, then Enter", Csi("O\r"), {kNone, Key::Char(13)}},
      {"focus out, then a key's sequence", Csi("O\x1b[A"), {kNone, Key::Special(scan::kUp)}},
      {"focus out, then punctuation", Csi("O!"), {kNone, Key::Char('!')}},
      {"digits, then no letter", Csi("O3~"), {kNone, Key::Char('~')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> expected = c.keys;
    expected.push_back(Key::Char('.'));
    ExpectKeysAnySplit(c.bytes + ".", expected);
  }
}

// A control byte (or ESC) ends a malformed sequence, and is itself decoded,
// so Enter typed after a cut-off sequence is never lost.
TEST(KeyDecoderTest, ControlByteEndsAMalformedSequence) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"CSI then Enter", Csi("12\r"), {kNone, Key::Char(13)}},
      {"CSI then Backspace", Csi("\x7f"), {kNone, Key::Char(8)}},
      {"CSI then another key", Csi("1;\x1b[A"), {kNone, Key::Special(scan::kUp)}},
      {"CSI then a non-ASCII char", Csi("1\xc3\xa9"), {kNone, Key::Char(130)}},
      {"SS3 then Enter", Ss3("\r"), {kNone, Key::Char(13)}},
      {"console F then Enter", Csi("[\r"), {kNone, Key::Char(13)}},
      {"OSC then Enter", "\x1b]0;ab\r", {kNone, Key::Char(13)}},
      {"OSC cut short by a key", "\x1b]0;ab\x1b[A", {kNone, Key::Special(scan::kUp)}},
      {"bare CSI M then Enter: no mouse report",
       Csi("M\rab"),
       {kNone, Key::Char(13), Key::Char('a'), Key::Char('b')}},
      {"a mouse report cut by Enter", Csi("M !\r"), {kNone, Key::Char(13)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectKeysAnySplit(c.bytes, c.keys);
  }
}

TEST(KeyDecoderTest, Utf8CharactersThatCodePage437Holds) {
  const Case cases[] = {
      {"e acute", "\xc3\xa9", Key::Char(130)},         {"n tilde", "\xc3\xb1", Key::Char(164)},
      {"u diaeresis", "\xc3\xbc", Key::Char(129)},     {"sharp s", "\xc3\x9f", Key::Char(225)},
      {"box drawing", "\xe2\x94\x80", Key::Char(196)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectKeysAnySplit(c.bytes, {c.key});
  }
}

TEST(KeyDecoderTest, Utf8RefusedOnePerBadSequence) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"euro sign, not in the code page", "\xe2\x82\xac", {kNone}},
      {"CJK character", "\xe4\xb8\xad", {kNone}},
      {"emoji", "\xf0\x9f\x98\x80", {kNone}},
      {"C1 control", "\xc2\x85", {kNone}},
      {"stray continuation", "\x80", {kNone}},
      {"two stray continuations", "\xa9\xa9", {kNone, kNone}},
      {"overlong slash", "\xc0\xaf", {kNone}},
      {"overlong three-byte", "\xe0\x80\xaf", {kNone}},
      {"overlong four-byte", "\xf0\x80\x80\xaf", {kNone}},
      {"surrogate", "\xed\xa0\x80", {kNone}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", {kNone}},
      {"bad lead", "\xff", {kNone}},
      {"truncated, then a letter",
       "\xc3"
       "A",
       {kNone, Key::Char('A')}},
      {"truncated, then Enter", "\xe2\x82\r", {kNone, Key::Char(13)}},
      {"truncated, then a sequence", "\xe2\x1b[D", {kNone, Key::Special(scan::kLeft)}},
      {"truncated, then a good char", "\xc3\xc3\xb1", {kNone, Key::Char(164)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> expected = c.keys;
    expected.push_back(Key::Char('z'));
    ExpectKeysAnySplit(c.bytes + "z", expected);
  }
}

TEST(KeyDecoderTest, SplitUtf8CharacterWaitsForItsRestWithinTheQuietTime) {
  KeyDecoder decoder;
  decoder.Feed("\xe2\x94", 0ms);
  decoder.Expire(49ms);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("\x80", 49ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Char(196)});
  // Too late: the first part is refused, the late byte is a stray.
  decoder.Feed("\xe2\x94", 100ms);
  decoder.Feed("\x80", 150ms);
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{kNone, kNone}));
}

// Every code of the code page, typed as its glyph, comes back as that code;
// a glyph whose code is a control code is a typed character all the same
// (U+00A7 is 21, not Ctrl+U; U+2665 is 3, not a break; U+266A is 13, not
// Enter).
TEST(KeyDecoderTest, EveryCodePageGlyphRoundTrips) {
  for (int code = 1; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const auto c = static_cast<std::uint8_t>(code);
    std::string bytes;
    AppendUtf8(bytes, Cp437ToUnicode(c));
    const Key typed = code < 32 || code == 127 ? Key::Glyph(c) : Key::Char(c);
    EXPECT_EQ(DecodeWhole(bytes), std::vector<Key>{typed});
  }
  EXPECT_EQ(DecodeWhole("\u00a7\u2665\u266a"),
            (std::vector<Key>{Key::Glyph(21), Key::Glyph(3), Key::Glyph(13)}));
}

TEST(KeyDecoderTest, ClearDropsDecodedAndPendingKeys) {
  KeyDecoder decoder;
  decoder.Feed("ab\x1b[1;", 0ms);
  ASSERT_TRUE(decoder.HasKey());
  decoder.Clear();
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("A", 1ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Char('A')});

  decoder.Feed("\x1b", 2ms);
  decoder.Clear();
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  decoder.Feed("\xc3", 3ms);
  decoder.Clear();
  decoder.Feed("q", 4ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{Key::Char('q')});
}

// The keys typed after a key are never taken into its sequence, in one
// burst or later: the rxvt forms end at their $ ^ @, a control byte ends
// what cannot go on, and a string ends at its terminator.
TEST(KeyDecoderTest, KeysTypedAfterAKeyAreKeysOfTheirOwn) {
  const auto typed = [](std::string_view text) {
    std::vector<Key> keys;
    for (const char c : text)
      keys.push_back(Key::Char(static_cast<std::uint8_t>(c)));
    return keys;
  };
  const struct {
    const char* what;
    std::string key_bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"rxvt Shift+End", Csi("8$"), {Key::Special(79)}},
      {"rxvt Ctrl+End", Csi("8^"), {Key::Special(117)}},
      {"rxvt Ctrl+Shift+End", Csi("8@"), {Key::Special(117)}},
      {"rxvt Ctrl+Left", Ss3("d"), {Key::Special(115)}},
      {"st Del without keypad mode", Csi("P"), {Key::Special(59)}},
      {"st Ins without keypad mode", Csi("4h"), {kNone}},
      {"st Ctrl+Del without keypad mode", Csi("M"), {kNone}},
      {"Alt+] with a string terminator", "\x1b]\x1b\\", {kNone}},
      {"urxvt Alt+Left", "\x1b\x1b[D", {Key::Special(155)}},
      {"Alt+Enter", "\x1b\r", {kNone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> expected = c.keys;
    for (const Key& key : typed("12 xy"))
      expected.push_back(key);
    expected.push_back(Key::Char(13));
    // Typed later, as people type.
    KeyDecoder decoder;
    decoder.Feed("abc", 0ms);
    decoder.Feed(c.key_bytes, 100ms);
    decoder.Feed("12 xy\r", 300ms);
    std::vector<Key> later = typed("abc");
    later.insert(later.end(), expected.begin(), expected.end());
    EXPECT_EQ(Drain(decoder), later);
    if (c.key_bytes == Csi("M")) continue;  // in one burst, "12 " would be a mouse report
    ExpectKeysAnySplit(c.key_bytes + "12 xy\r", expected);
  }
}

// The terminal's own strings win over the built-in forms, may end where
// ECMA-48 would go on, and take Alt from an ESC before them; strings that do
// not start with ESC are no rows.
TEST(KeyDecoderTest, TheTerminalsOwnStringsWin) {
  KeyTable table;
  table.Add("\x1b[23$", KeyMeaning::Pad(FunctionKey(9), modifier::kShift));  // Eterm kf21
  table.Add("\x1bOQ", KeyMeaning::Char('/'));                                // putty kpDIV
  table.Add("\x1b[1;9F", KeyMeaning::Pad(PadKey::kEnd, modifier::kAlt));     // iTerm2 kEND3
  table.Add("\x1b[25~", KeyMeaning::Pad(FunctionKey(1), modifier::kShift));  // rxvt kf13
  table.Add("\x1b[M", KeyMeaning::Pad(FunctionKey(1)));                      // SCO console kf1
  table.Add("\x1bP", KeyMeaning::Pad(PadKey::kDel));                         // old terminals' kdch1
  table.Add("\x01@\r", KeyMeaning::Pad(FunctionKey(1)));                     // Ctrl+A prefix
  EXPECT_EQ(table.size(), 6u);
  const struct {
    const char* what;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"entry's Shift+F9 over rxvt's Shift+F11", Csi("23$"), {Key::Special(92)}},
      {"entry's keypad / over F2", Ss3("Q"), {Key::Char('/')}},
      {"a modifier the built-in forms refuse", Csi("1;9F"), {Key::Special(159)}},
      {"a number the built-in forms do not know", Csi("25~"), {Key::Special(84)}},
      {"with an ESC before it: Alt wins", EscThen(Csi("25~")), {Key::Special(104)}},
      {"CSI M ends at M: no mouse report",
       Csi("M!!!"),
       {Key::Special(59), Key::Char('!'), Key::Char('!'), Key::Char('!')}},
      {"ESC P ends at P: no string", "\x1bPab", {Key::Special(83), Key::Char('a'), Key::Char('b')}},
      {"built-in forms still apply", Csi("3~"), {Key::Special(83)}},
      {"control-byte prefixes stay control keys",
       "\x01@\r",
       {Key::Char(1), Key::Char('@'), Key::Char(13)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectKeysAnySplit(c.bytes, c.keys, table);
  }
}

TEST(KeyTableTest, ARowEndsASequenceOnlyWhenNoLongerRowStartsWithIt) {
  KeyTable table;
  table.Add("\x1b[2", KeyMeaning::Pad(PadKey::kIns));
  table.Add("\x1b[2~", KeyMeaning::Pad(PadKey::kDel));
  table.Add("\x1b[3", KeyMeaning::Pad(PadKey::kHome));
  EXPECT_EQ(table.FindComplete("\x1b[2"), nullptr);
  ASSERT_NE(table.Find("\x1b[2"), nullptr);
  EXPECT_EQ(*table.FindComplete("\x1b[2~"), KeyMeaning::Pad(PadKey::kDel));
  EXPECT_EQ(*table.FindComplete("\x1b[3"), KeyMeaning::Pad(PadKey::kHome));
  EXPECT_EQ(table.FindComplete("\x1b["), nullptr);
  table.Add("\x1b[2", KeyMeaning::Pad(PadKey::kEnd));  // the later row replaces the earlier
  EXPECT_EQ(*table.Find("\x1b[2"), KeyMeaning::Pad(PadKey::kEnd));
  EXPECT_EQ(table.size(), 3u);
}

// A deferred table's rows come once, when it is first asked about; among
// rows with the same bytes the one added last stays, whether it came with
// them or after them.
TEST(KeyTableTest, DeferredRowsComeOnceWhenFirstAskedFor) {
  int fills = 0;
  const KeyTable table = KeyTable::Deferred([&fills] {
    ++fills;
    KeyTable rows;
    rows.Add("\x1b[2", KeyMeaning::Pad(PadKey::kIns));
    rows.Add("\x1b[3~", KeyMeaning::Pad(PadKey::kDel));
    rows.Add("\x1b[2", KeyMeaning::Pad(PadKey::kHome));
    return rows;
  });
  KeyTable copy = table;
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(*table.Find("\x1b[2"), KeyMeaning::Pad(PadKey::kHome));
  EXPECT_EQ(*table.FindComplete("\x1b[3~"), KeyMeaning::Pad(PadKey::kDel));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(fills, 1);
  copy.Add("\x1b[3~", KeyMeaning::Pad(PadKey::kEnd));
  EXPECT_EQ(*copy.Find("\x1b[3~"), KeyMeaning::Pad(PadKey::kEnd));
  EXPECT_EQ(*copy.Find("\x1b[2"), KeyMeaning::Pad(PadKey::kHome));
  EXPECT_EQ(fills, 2);
}

// Random bytes, weighted towards the ones that steer the decoder, must never
// crash it and must decode the same however the reads cut them.
TEST(KeyDecoderTest, RandomStreamsDecodeTheSameInAnySplit) {
  std::mt19937 random(20240601);
  const std::string steering =
      "\x1b\x1b\x1b[[O];~M<0123456789ABCDPZ\r\x7f\x07\xc3\xa9\xe2\x82\x80\xf0";
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> pick(0, steering.size() - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = std::uniform_int_distribution<int>(0, 80)(random);
    for (int i = 0; i < length; ++i) {
      bytes.push_back(random() % 3 == 0 ? static_cast<char>(any_byte(random))
                                        : steering[pick(random)]);
    }
    std::vector<std::size_t> reads;
    for (std::size_t left = bytes.size(); left > 0;) {
      const std::size_t n = std::uniform_int_distribution<std::size_t>(0, left)(random);
      reads.push_back(n);
      left -= n;
    }
    SCOPED_TRACE(testing::PrintToString(bytes));
    ASSERT_EQ(DecodeInReads(bytes, reads), DecodeWhole(bytes));
  }
}

}  // namespace
}  // namespace velquora
