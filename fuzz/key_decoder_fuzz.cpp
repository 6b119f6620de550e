// Terminal bytes through the key decoder.
//
// 1. Read boundaries do not matter: the bytes fed in pieces, at times that
//    never let a pending Esc time out, give the same keys as one Feed.
// 2. Keys do not depend on their neighbours: a stream built from whole units
//    (plain bytes, a lone Esc followed by a pause, UTF-8 characters, stray
//    lead bytes, CSI, SS3, mouse and OSC sequences) decodes to the keys of
//    each unit decoded alone, each sequence to one key, and no sequence but
//    the keypad's application codes ever yields a typed character.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "frontend/keyboard/key_decoder.h"
#include "frontend/keyboard/keys.h"
#include "fuzz_check.h"

namespace velquora::fuzz {
namespace {

constexpr Millis kFarFuture{1'000'000'000};
constexpr Millis kPastEsc = KeyDecoder::kQuietTime + Millis{10};

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

std::string KeysText(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& key : keys) {
    out += key.kind == Key::Kind::kChar ? "C" : key.kind == Key::Kind::kSpecial ? "S" : "N";
    out += std::to_string(key.code) + " ";
  }
  return out;
}

void Drain(KeyDecoder& decoder, std::vector<Key>& keys) {
  while (std::optional<Key> key = decoder.Next())
    keys.push_back(*key);
}

std::vector<Key> DecodeAtOnce(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, Millis{0});
  decoder.Expire(kFarFuture);
  FUZZ_CHECK(!decoder.Deadline().has_value(), Hex(bytes));
  std::vector<Key> keys;
  Drain(decoder, keys);
  return keys;
}

// A small generator for the split points, so that the pieces change with
// the input without using up bytes of the stream itself.
struct SplitChooser {
  std::uint64_t state;
  std::uint32_t Next(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
};

// Feeds the bytes in pieces; each Feed comes less than the Esc timeout after
// the last piece that held bytes, so no pending Esc is decided by time.
// Keys are taken out now and then, which must not matter either.
void CheckSplitsDoNotMatter(std::string_view bytes, std::uint64_t seed) {
  const std::vector<Key> whole = DecodeAtOnce(bytes);
  SplitChooser choose{seed | 1};
  KeyDecoder decoder;
  std::vector<Key> keys;
  Millis now{0};
  Millis last_bytes{0};
  bool was_empty = false;
  for (std::size_t at = 0; at < bytes.size();) {
    // Now and then an empty Feed, which only lets time pass; never two in a row.
    const std::size_t length = was_empty ? 1 + choose.Next(8) : choose.Next(9);
    was_empty = length == 0;
    const Millis gap{choose.Next(static_cast<std::uint32_t>(KeyDecoder::kQuietTime.count()))};
    now = std::max(now, last_bytes + gap);
    const std::string_view piece = bytes.substr(at, length);
    decoder.Feed(piece, now);
    if (!piece.empty()) last_bytes = now;
    if (choose.Next(3) == 0) Drain(decoder, keys);
    at += length;
  }
  decoder.Expire(kFarFuture);
  Drain(decoder, keys);
  FUZZ_CHECK(keys == whole,
             Hex(bytes) + "\n  in pieces: " + KeysText(keys) + "\n  at once:   " + KeysText(whole));
}

struct Unit {
  std::string bytes;
  bool sequence = false;  // an escape sequence: must never yield a typed character
  bool lone_esc = false;  // followed by a pause longer than the Esc timeout (also CSI O)
  bool stray = false;     // a lead byte whose character never comes
};

// ESC [ or ESC O, parameter and intermediate bytes (sometimes more than the
// decoder keeps), a final byte; the raw bytes of a mouse report or of a Linux
// console function key where the final byte announces them. A $ right after
// a CSI's number is rxvt's final byte: the sequence ends there. CSI O takes
// what qterminal and terminology put after it, or is followed by a pause.
Unit MakeSequence(FuzzedDataProvider& in) {
  const bool csi = in.ConsumeBool();
  Unit unit{csi ? "\x1b[" : "\x1bO", true};
  const std::size_t params = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::size_t>(0, 6)
                                              : in.ConsumeIntegralInRange<std::size_t>(0, 300);
  bool digits_only = true;
  for (std::size_t k = 0; k < params; ++k) {
    const auto byte = static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x3F));
    unit.bytes += byte;
    if (csi && byte == '$' && digits_only && k > 0 && k + 3 <= KeyDecoder::kMaxSequence) {
      return unit;
    }
    digits_only = digits_only && byte >= '0' && byte <= '9';
  }
  const char final = static_cast<char>(in.ConsumeIntegralInRange<int>(0x40, 0x7E));
  unit.bytes += final;
  if (csi && params == 0 && final == 'M') {
    for (int k = 0; k < 3; ++k)
      unit.bytes += static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0xFF));
  } else if (csi && params == 0 && final == '[') {
    unit.bytes += static_cast<char>(in.ConsumeIntegralInRange<int>(0x20, 0x7E));
  } else if (csi && params == 0 && final == 'O') {
    // Digits, semicolons and a letter that come at once belong to CSI O (a
    // few terminals' keys); CSI O alone is decided by the pause after it.
    if (in.ConsumeBool()) {
      static constexpr char kTail[] = "0123456789;";
      const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 6);
      for (std::size_t k = 0; k < length; ++k)
        unit.bytes += kTail[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kTail - 2)];
      const auto letter = in.ConsumeIntegralInRange<int>(0, 51);
      unit.bytes += static_cast<char>(letter < 26 ? 'A' + letter : 'a' + letter - 26);
    } else {
      unit.lone_esc = true;
    }
  }
  return unit;
}

// ESC ] text, ended by BEL or by ESC backslash.
Unit MakeOsc(FuzzedDataProvider& in) {
  Unit unit{"\x1b]", true};
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 40);
  for (std::size_t k = 0; k < length; ++k) {
    int byte = in.ConsumeIntegralInRange<int>(0x20, 0xFE);
    if (byte == 0x7F) byte = ' ';
    unit.bytes += static_cast<char>(byte);
  }
  unit.bytes += in.ConsumeBool() ? "\a" : "\x1b\\";
  return unit;
}

Unit MakeUnit(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 5: return {"\x1b", false, true};
    case 6:  // a lead byte with nothing after it, or one UTF-8 never uses
      return {std::string(1, static_cast<char>(in.ConsumeIntegralInRange<int>(0xC0, 0xFF))), false,
              false, true};
    case 7: {
      char32_t cp = in.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF);
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE9;
      Unit unit;
      AppendUtf8(unit.bytes, cp);
      return unit;
    }
    case 8: return MakeSequence(in);
    case 9: return MakeOsc(in);
    default: {
      const auto byte = static_cast<char>(in.ConsumeIntegralInRange<int>(0, 0x7F));
      if (byte == '\x1b') return {"\x1b", false, true};
      return {std::string(1, byte)};
    }
  }
}

// SS3 M and SS3 j-y: the numeric keypad's Enter and characters.
bool IsKeypadCode(std::string_view bytes) {
  return bytes.size() == 3 && bytes[1] == 'O' &&
         (bytes[2] == 'M' || (bytes[2] >= 'j' && bytes[2] <= 'y'));
}

// Each unit alone, in a fresh decoder, with the pause a lone Esc needs.
std::vector<Key> DecodeAlone(const Unit& unit) {
  KeyDecoder decoder;
  decoder.Feed(unit.bytes, Millis{0});
  if (unit.lone_esc) decoder.Expire(kPastEsc);
  std::vector<Key> keys;
  Drain(decoder, keys);
  return keys;
}

void CheckUnitsDecodeAlike(FuzzedDataProvider& in, std::string& stream) {
  std::vector<Unit> units;
  while (in.remaining_bytes() > 0 && units.size() < 512)
    units.push_back(MakeUnit(in));

  KeyDecoder decoder;
  std::vector<Key> keys;
  std::vector<Key> expected;
  Millis now{0};
  for (std::size_t k = 0; k < units.size(); ++k) {
    const Unit& unit = units[k];
    std::vector<Key> alone = DecodeAlone(unit);
    // A lead byte is refused once the next byte shows it has no character;
    // at the very end it is still waiting.
    if (unit.stray && alone.empty() && k + 1 < units.size()) alone.push_back(Key::None());
    if (unit.sequence) {
      FUZZ_CHECK(alone.size() == 1, "sequence " + Hex(unit.bytes) + "-> " + KeysText(alone));
      for (const Key& key : alone) {
        FUZZ_CHECK(key.kind != Key::Kind::kChar || IsKeypadCode(unit.bytes),
                   "sequence " + Hex(unit.bytes) + "-> " + KeysText(alone));
      }
    }
    expected.insert(expected.end(), alone.begin(), alone.end());
    stream += unit.bytes;
    decoder.Feed(unit.bytes, now);
    now += Millis{1};
    if (unit.lone_esc) {
      now += kPastEsc;
      decoder.Expire(now);
    }
    Drain(decoder, keys);
  }
  FUZZ_CHECK(keys == expected,
             Hex(stream) + "\n  stream: " + KeysText(keys) + "\n  units:  " + KeysText(expected));
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora::fuzz;
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::uint64_t seed = size;
  for (std::size_t k = 0; k < size && k < 8; ++k)
    seed = seed * 131 + data[k];
  CheckSplitsDoNotMatter(raw, seed);

  FuzzedDataProvider in(data, size);
  std::string stream;
  CheckUnitsDecodeAlike(in, stream);
  CheckSplitsDoNotMatter(stream, seed ^ 0x9E3779B97F4A7C15u);
  return 0;
}
