#include "platform/terminfo.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

// Last: term.h defines a macro for every capability name (lines, columns,
// tab, bell...).
#include <term.h>

namespace velquora {
namespace {

constexpr std::string_view kConsoleDefaultCursor = "\x1b[?0c";

// The keys whose capabilities are named by a stem: alone the key with Shift
// (kLFT), with a digit the key with xterm's modifier parameter (kLFT5:
// 5 = 1 + Ctrl). kUP and kDN are ncurses' extended names.
struct ModifiedStem {
  std::string_view stem;
  PadKey key;
};
constexpr ModifiedStem kModifiedStems[] = {
    {"kUP", PadKey::kUp},    {"kDN", PadKey::kDown},  {"kRIT", PadKey::kRight},
    {"kLFT", PadKey::kLeft}, {"kHOM", PadKey::kHome}, {"kEND", PadKey::kEnd},
    {"kPRV", PadKey::kPgUp}, {"kNXT", PadKey::kPgDn}, {"kIC", PadKey::kIns},
    {"kDC", PadKey::kDel},
};

struct NamedKey {
  std::string_view capability;
  KeyMeaning meaning;
};
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", KeyMeaning::Pad(PadKey::kUp)},
    {"kcud1", KeyMeaning::Pad(PadKey::kDown)},
    {"kcuf1", KeyMeaning::Pad(PadKey::kRight)},
    {"kcub1", KeyMeaning::Pad(PadKey::kLeft)},
    {"khome", KeyMeaning::Pad(PadKey::kHome)},
    {"kend", KeyMeaning::Pad(PadKey::kEnd)},
    {"kpp", KeyMeaning::Pad(PadKey::kPgUp)},
    {"knp", KeyMeaning::Pad(PadKey::kPgDn)},
    {"kich1", KeyMeaning::Pad(PadKey::kIns)},
    {"kdch1", KeyMeaning::Pad(PadKey::kDel)},
    {"kcbt", KeyMeaning::Pad(PadKey::kBackTab)},
    {"kent", KeyMeaning::Char('\r')},
    // The numeric keypad's operators, in application mode (extended names).
    // Not kpZRO and kpDOT: those name the 0 and . keys, whose strings
    // terminals send only with NumLock off, when the keys are Ins and Del
    // (the decoder's own meaning); with NumLock on they send the characters.
    {"kpADD", KeyMeaning::Char('+')},
    {"kpSUB", KeyMeaning::Char('-')},
    {"kpMUL", KeyMeaning::Char('*')},
    {"kpDIV", KeyMeaning::Char('/')},
    {"kpCMA", KeyMeaning::Char(',')},
};

// A key capability the program honours: what it means, and where it stands
// among the others, which decides between two capabilities of one entry that
// send the same bytes: the named keys first, then the stems, each alone and
// then with its digits, then kf1 to kf63; the later one wins.
struct HonouredKey {
  KeyMeaning meaning;
  int rank;
};
constexpr int kStemRanks = 7;  // the stem alone, then with 3 to 8
constexpr int kFirstStemRank = static_cast<int>(std::size(kNamedKeys));
constexpr int kFirstFunctionRank =
    kFirstStemRank + kStemRanks * static_cast<int>(std::size(kModifiedStems));
constexpr int kFunctionKeys = 63;
constexpr int kHonouredKeys = kFirstFunctionRank + kFunctionKeys;

// kf1-kf12 are F1-F12; each further dozen adds modifiers, as xterm's
// entries number them: Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
std::optional<HonouredKey> FunctionKeyMeaning(std::string_view number_text) {
  static constexpr std::uint8_t kDozens[] = {
      0,
      modifier::kShift,
      modifier::kCtrl,
      modifier::kCtrl | modifier::kShift,
      modifier::kAlt,
      modifier::kAlt | modifier::kShift,
  };
  int number = 0;
  const char* end = number_text.data() + number_text.size();
  const auto [ptr, ec] = std::from_chars(number_text.data(), end, number);
  if (ec != std::errc{} || ptr != end || number_text.front() == '0') return std::nullopt;
  if (number < 1 || number > kFunctionKeys) return std::nullopt;
  return HonouredKey{
      KeyMeaning::Pad(FunctionKey((number - 1) % 12 + 1), kDozens[(number - 1) / 12]),
      kFirstFunctionRank + number - 1};
}

std::optional<HonouredKey> ModifiedKeyMeaning(std::string_view capability) {
  int rank = kFirstStemRank;
  for (const ModifiedStem& stem : kModifiedStems) {
    if (capability.starts_with(stem.stem)) {
      const std::string_view rest = capability.substr(stem.stem.size());
      if (rest.empty()) return HonouredKey{KeyMeaning::Pad(stem.key, modifier::kShift), rank};
      if (rest.size() == 1 && rest[0] >= '3' && rest[0] <= '8') {
        return HonouredKey{KeyMeaning::Pad(stem.key, static_cast<std::uint8_t>(rest[0] - '1')),
                           rank + rest[0] - '2'};
      }
    }
    rank += kStemRanks;
  }
  return std::nullopt;
}

// By the name's second letter first: every entry has a hundred or more
// key names to look at, and no named key's starts kf or with a capital.
std::optional<HonouredKey> Honoured(std::string_view capability) {
  if (capability.size() < 2) return std::nullopt;
  if (capability[1] == 'f') {
    if (capability.size() == 2) return std::nullopt;
    return FunctionKeyMeaning(capability.substr(2));
  }
  if (capability[1] >= 'A' && capability[1] <= 'Z') return ModifiedKeyMeaning(capability);
  for (int rank = 0; rank < kFirstStemRank; ++rank) {
    if (kNamedKeys[rank].capability == capability)
      return HonouredKey{kNamedKeys[rank].meaning, rank};
  }
  return std::nullopt;
}

// A string of the entry now set up; null when it has none. Absent is a null
// pointer, and cancelled (@ in the source) -1, though setupterm makes it null.
const char* Present(const char* value) {
  return reinterpret_cast<std::intptr_t>(value) == -1 ? nullptr : value;
}

// One of the entry's strings of the keys the program honours.
struct EntryKey {
  const char* capability = nullptr;  // null: the entry has no such string
  const char* bytes = nullptr;
  KeyMeaning meaning;
};
using EntryKeys = std::array<EntryKey, kHonouredKeys>;

// The entry now set up's strings of the keys the program honours, by rank.
// The entry is walked once, as the library keeps it (read-only, as its
// header allows): asking for each honoured name instead would search the
// entry's extended names once a name.
EntryKeys HonouredEntryKeys() {
  EntryKeys by_rank{};
  const TERMTYPE& entry = cur_term->type;
#if NCURSES_XNAMES
  const int count = entry.num_Strings;
  const int standard = entry.num_Strings - entry.ext_Strings;
#else
  const int count = STRCOUNT;
  const int standard = STRCOUNT;
#endif
  for (int i = 0; i < count; ++i) {
    const char* value = Present(entry.Strings[i]);
    if (value == nullptr) continue;
#if NCURSES_XNAMES
    // Extended names follow the extended booleans' and numbers' names.
    const char* name =
        i < standard ? strnames[i]
                     : entry.ext_Names[entry.ext_Booleans + entry.ext_Numbers + (i - standard)];
#else
    const char* name = strnames[i];
#endif
    if (name[0] != 'k') continue;
    if (const auto key = Honoured(name))
      by_rank[static_cast<std::size_t>(key->rank)] = {name, value, key->meaning};
  }
  return by_rank;
}

// The keys' table, filled in rank order, so that of two capabilities with
// the same bytes the later one's meaning stays.
KeyTable KeyTableOf(const EntryKeys& keys) {
  std::size_t rows = 0;
  std::size_t bytes = 0;
  for (const EntryKey& key : keys) {
    if (key.bytes == nullptr) continue;
    ++rows;
    bytes += std::strlen(key.bytes);
  }
  KeyTable table;
  table.Reserve(rows, bytes);
  for (const EntryKey& key : keys) {
    if (key.bytes != nullptr) table.Add(key.bytes, key.meaning);
  }
  return table;
}

// The entry of `term` as the library read it, the library's current one
// from then on, and freed when the object goes.
class Entry {
 public:
  explicit Entry(const std::string& term) {
    int status = 0;
    TERMINAL* const before = cur_term;
    if (!term.empty() && setupterm(term.c_str(), STDOUT_FILENO, &status) == 0) {
      terminal_ = cur_term;
      return;
    }
    // The library keeps what it read of an entry it then refuses: let it go.
    if (cur_term != nullptr && cur_term != before) del_curterm(cur_term);
    // 1: found, but a printing terminal, which the library itself refuses.
    hardcopy_ = terminal_ == nullptr && status == 1;
  }
  ~Entry() {
    if (terminal_ != nullptr) del_curterm(terminal_);
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  bool found() const { return terminal_ != nullptr; }
  bool hardcopy() const { return hardcopy_; }

  // The key table, read from the entry made current for the while.
  KeyTable Keys() const {
    TERMINAL* const current = set_curterm(terminal_);
    KeyTable keys = KeyTableOf(HonouredEntryKeys());
    set_curterm(current);
    return keys;
  }

 private:
  TERMINAL* terminal_ = nullptr;
  bool hardcopy_ = false;
};

// A string to send as it is: ncurses' padding ($<5>, a delay for old
// terminals) is not for the terminal to see.
std::string WithoutPadding(std::string text) {
  for (auto start = text.find("$<"); start != std::string::npos; start = text.find("$<", start)) {
    const auto end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

}  // namespace

std::optional<KeyMeaning> KeyCapabilityMeaning(std::string_view capability) {
  const auto key = Honoured(capability);
  return key ? std::optional(key->meaning) : std::nullopt;
}

Result<TerminalType> LoadTerminalType(const std::string& term) {
  TerminalType type;
  type.name = term;
  auto entry = std::make_shared<const Entry>(term);
  if (!entry->found() && !entry->hardcopy()) return type;
  // The library's own names of the entry's strings (cup, smkx, rmkx, cnorm).
  if (entry->hardcopy() || !Present(cursor_address)) {
    return Refusal{"terminal type \"" + term + "\" cannot move the cursor"};
  }
  type.known = true;
  // Read when a key first needs them, after the title: until then the entry
  // stays as the library read it.
  type.keys = KeyTable::Deferred([entry] { return entry->Keys(); });
  if (const char* on = Present(keypad_xmit)) type.render.keypad_on = WithoutPadding(on);
  if (const char* off = Present(keypad_local)) type.render.keypad_off = WithoutPadding(off);
  // The Linux console (and its variants) set their cursor's shape with their
  // own code, which the normal-cursor string uses.
  const char* normal = Present(cursor_normal);
  type.render.console_cursor =
      normal && std::string_view(normal).find(kConsoleDefaultCursor) != std::string_view::npos;
  return type;
}

std::vector<KeyString> HonouredKeyStrings(const std::string& term) {
  std::vector<KeyString> strings;
  const Entry entry(term);
  if (!entry.found()) return strings;
  for (const EntryKey& key : HonouredEntryKeys()) {
    if (key.bytes != nullptr) strings.push_back({key.capability, key.bytes});
  }
  return strings;
}

}  // namespace velquora
