// The terminal type read from hostile compiled terminfo entries, found
// where TERMINFO, HOME (its .terminfo) or TERMINFO_DIRS point: folders in
// a folder of this process's own under TMPDIR, emptied for every input.
//
// Most inputs build an entry of the compiled format (term(5): the legacy or
// the 32-bit number form, the standard capabilities by their place in the
// library's own name lists, ncurses' extended ones by name, sorted as tic
// writes them), with fuzzed values for the capabilities the program reads,
// padding, absent and cancelled ones among them, and puts it in one of the
// places the variables name, at times with another entry of that name
// where the library looks later. Then the type must be exactly what the entry
// says: refused (it cannot move the cursor) for a hardcopy entry or one
// without cup, unknown for a generic one, and otherwise known with every
// key string the program honours and no other, its keypad strings without
// their padding, and the console's cursor when cnorm holds it. The other
// inputs are the file's bytes themselves (within a frame that holds, see
// WithinItsFrame) and a TERM of any text, the name with a
// slash in it too: the type must then be unknown or refused (never read
// through a path the name makes), or known and consistent with itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "platform/terminfo.h"

// Last: term.h defines a macro for every capability name (lines, columns,
// tab, bell...). For its lists of the standard capabilities' names.
#include <term.h>

namespace velquora::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kName = "vq-fuzz";
constexpr std::int16_t kAbsent = -1, kCancelled = -2;

// The string capabilities the program reads: every key it honours, and
// cup, smkx, rmkx and cnorm; with a few it does not, which it must leave.
std::vector<std::string> StandardNames() {
  std::vector<std::string> names = {
      "cup", "smkx",  "rmkx",  "cnorm", "kcuu1", "kcud1", "kcuf1", "kcub1", "khome", "kend", "kpp",
      "knp", "kich1", "kdch1", "kcbt",  "kent",  "kLFT",  "kRIT",  "kHOM",  "kEND",  "kPRV", "kNXT",
      "kIC", "kDC",   "kf0",   "kbs",   "kmous", "clear", "civis", "ka1",   "cud1",  "home"};
  for (int k = 1; k <= 63; ++k)
    names.push_back("kf" + std::to_string(k));
  return names;
}

std::vector<std::string> ExtendedNames() {
  std::vector<std::string> names = {"kpADD", "kpSUB", "kpMUL", "kpDIV", "kpCMA",
                                    "kpZRO", "kpDOT", "kUP",   "kDN",   "kUP9",
                                    "kLFT2", "kDN1",  "XT",    "Ms",    "kxIN"};
  for (const char* stem :
       {"kUP", "kDN", "kRIT", "kLFT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"}) {
    for (char digit = '3'; digit <= '8'; ++digit)
      names.push_back(std::string(stem) + digit);
  }
  return names;
}

int IndexOf(const char* const* table, std::string_view name) {
  for (int k = 0; table[k] != nullptr; ++k) {
    if (name == table[k]) return k;
  }
  return -1;
}

// A string capability's value, or kAbsent / kCancelled.
struct Value {
  std::int16_t state = 0;
  std::string text;
};

struct Entry {
  bool wide_numbers = false;
  std::string names = std::string(kName) + "|a fuzzed entry";
  std::vector<std::uint8_t> booleans;
  std::vector<std::int32_t> numbers;
  std::map<int, Value> strings;               // by index in strnames
  std::map<std::string, std::string> extras;  // extended strings, by name
};

void Short(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Pad(std::string& out) {
  if (out.size() % 2 != 0) out += '\0';
}

// The entry in the compiled format, as tic writes it.
std::string Compiled(const Entry& entry) {
  const int string_count = entry.strings.empty() ? 0 : entry.strings.rbegin()->first + 1;
  std::string table;
  std::vector<int> offsets(static_cast<std::size_t>(string_count), kAbsent);
  for (const auto& [index, value] : entry.strings) {
    if (value.state != 0) {
      offsets[static_cast<std::size_t>(index)] = value.state;
      continue;
    }
    offsets[static_cast<std::size_t>(index)] = static_cast<int>(table.size());
    table += value.text;
    table += '\0';
  }
  std::string out;
  Short(out, entry.wide_numbers ? 01036 : 0432);
  Short(out, static_cast<int>(entry.names.size() + 1));
  Short(out, static_cast<int>(entry.booleans.size()));
  Short(out, static_cast<int>(entry.numbers.size()));
  Short(out, string_count);
  Short(out, static_cast<int>(table.size()));
  out += entry.names;
  out += '\0';
  for (const std::uint8_t value : entry.booleans)
    out += static_cast<char>(value);
  Pad(out);
  for (const std::int32_t value : entry.numbers) {
    Short(out, value);
    if (entry.wide_numbers) Short(out, value >> 16);
  }
  for (const int offset : offsets)
    Short(out, offset);
  out += table;
  if (entry.extras.empty()) return out;
  // The extended part: no booleans or numbers, the strings, then their
  // names after the last value.
  Pad(out);
  std::string values, names;
  std::vector<int> value_offsets, name_offsets;
  for (const auto& [name, text] : entry.extras) {
    value_offsets.push_back(static_cast<int>(values.size()));
    values += text + '\0';
    name_offsets.push_back(static_cast<int>(names.size()));
    names += name + '\0';
  }
  const int count = static_cast<int>(entry.extras.size());
  for (const int value : {0, 0, count, 2 * count, static_cast<int>(values.size() + names.size())})
    Short(out, value);
  for (const int offset : value_offsets)
    Short(out, offset);
  for (const int offset : name_offsets)
    Short(out, offset);
  return out + values + names;
}

// A string value: bytes a key sends, at times with padding, never NUL
// (which ends a compiled string).
std::string ValueText(FuzzedDataProvider& input) {
  std::string text = input.ConsumeBool() ? "\x1b" : "";
  if (input.ConsumeBool()) text += input.ConsumeBool() ? "[" : "O";
  text += input.ConsumeRandomLengthString(12);
  if (input.ConsumeIntegralInRange(0, 5) == 0) {
    text.insert(input.ConsumeIntegralInRange<std::size_t>(0, text.size()),
                input.ConsumeBool() ? "$<5>" : "$<2/*>");
  }
  std::erase(text, '\0');
  return text;
}

Entry BuiltEntry(FuzzedDataProvider& input) {
  static const std::vector<std::string> kStandard = StandardNames();
  static const std::vector<std::string> kExtended = ExtendedNames();
  Entry entry;
  entry.wide_numbers = input.ConsumeBool();
  entry.booleans.resize(input.ConsumeIntegralInRange<std::size_t>(0, BOOLCOUNT));
  for (std::uint8_t& value : entry.booleans)
    value = input.ConsumeIntegralInRange(0, 7) == 0 ? 1 : 0;
  entry.numbers.resize(input.ConsumeIntegralInRange<std::size_t>(0, NUMCOUNT));
  for (std::int32_t& value : entry.numbers)
    value = input.ConsumeIntegralInRange(-1, 300);
  // cup most of the time, so that most entries are taken.
  if (input.ConsumeIntegralInRange(0, 7) != 0) entry.strings[IndexOf(strnames, "cup")] = {0, "x"};
  for (int k = input.ConsumeIntegralInRange(0, 24); k > 0; --k) {
    const std::string& name =
        kStandard[input.ConsumeIntegralInRange<std::size_t>(0, kStandard.size() - 1)];
    Value value;
    const int kind = input.ConsumeIntegralInRange(0, 9);
    value.state = kind == 0 ? kAbsent : kind == 1 ? kCancelled : 0;
    if (value.state == 0) value.text = ValueText(input);
    entry.strings[IndexOf(strnames, name)] = value;
  }
  for (int k = input.ConsumeIntegralInRange(0, 6); k > 0; --k) {
    const std::string& name =
        kExtended[input.ConsumeIntegralInRange<std::size_t>(0, kExtended.size() - 1)];
    entry.extras[name] = ValueText(input);
  }
  return entry;
}

// What the type must be for a built entry.
struct Expected {
  enum class Kind { kUnknown, kRefused, kKnown } kind = Kind::kKnown;
  std::set<std::pair<std::string, std::string>> key_strings;
  std::string keypad_on, keypad_off;
  bool console_cursor = false;
};

std::string WithoutPadding(std::string text) {
  for (;;) {
    const std::size_t start = text.find("$<");
    const std::size_t end = start == std::string::npos ? start : text.find('>', start);
    if (end == std::string::npos) return text;
    text.erase(start, end - start + 1);
  }
}

Expected ExpectedOf(const Entry& entry) {
  Expected expected;
  auto flag = [&entry](const char* name) {
    const auto at = static_cast<std::size_t>(IndexOf(boolnames, name));
    return at < entry.booleans.size() && entry.booleans[at] != 0;
  };
  std::map<std::string, std::string> strings = entry.extras;
  for (const auto& [index, value] : entry.strings) {
    if (value.state == 0) strings[strnames[index]] = value.text;
  }
  // The library knows nothing of a generic terminal, unless the entry can
  // address the cursor and clear the screen after all: then it fails as
  // for a hardcopy one, which it refuses.
  const bool cursor =
      strings.contains("cup") || (strings.contains("cud1") && strings.contains("home"));
  if (flag("gn")) {
    const bool not_generic = cursor && strings.contains("clear");
    expected.kind = not_generic ? Expected::Kind::kRefused : Expected::Kind::kUnknown;
    return expected;
  }
  if (flag("hc") || !strings.contains("cup")) {
    expected.kind = Expected::Kind::kRefused;
    return expected;
  }
  for (const auto& [name, text] : strings) {
    if (name.starts_with('k') && KeyCapabilityMeaning(name))
      expected.key_strings.emplace(name, text);
  }
  if (strings.contains("smkx")) expected.keypad_on = WithoutPadding(strings["smkx"]);
  if (strings.contains("rmkx")) expected.keypad_off = WithoutPadding(strings["rmkx"]);
  expected.console_cursor =
      strings.contains("cnorm") && strings["cnorm"].find("\x1b[?0c") != std::string::npos;
  return expected;
}

// This process's folder, removed at its end (never destroyed before that),
// and the variables pointing into it, set once: the library keeps the
// folders they name in a list, which it rebuilds (and lets the old one go
// unfreed) whenever they change. TERMINFO_DIRS holds an empty element,
// which stands for the system's own folder.
const fs::path& Folder() {
  static const fs::path* const folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velquora-terminfo-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code error;
      fs::remove_all(Folder(), error);
    });
    const fs::path made(pattern);
    setenv("TERMINFO", (made / "terminfo").c_str(), 1);
    setenv("HOME", (made / "home").c_str(), 1);
    setenv("TERMINFO_DIRS", ((made / "a").string() + "::" + (made / "b").string()).c_str(), 1);
    return new fs::path(made);
  }();
  return *folder;
}

// Where an entry goes, in the order the library looks: TERMINFO, then
// HOME's .terminfo, then each of TERMINFO_DIRS.
enum class Place { kTerminfo, kHome, kFirstOfDirs, kLastOfDirs };
constexpr int kPlaces = 4;

fs::path FolderOf(Place place) {
  switch (place) {
    case Place::kTerminfo: return Folder() / "terminfo";
    case Place::kHome: return Folder() / "home" / ".terminfo";
    case Place::kFirstOfDirs: return Folder() / "a";
    case Place::kLastOfDirs: return Folder() / "b";
  }
  return Folder();
}

// The files of the entries written for the input before.
std::vector<fs::path>& Written() {
  static std::vector<fs::path>* const written = new std::vector<fs::path>;
  return *written;
}

void Write(const fs::path& file, const std::string& bytes) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::ofstream(file, std::ios::binary) << bytes;
  Written().push_back(file);
}

// The entry `bytes` for `name` (the fuzzed entry's own name when `name`
// could not name a file) in `place`; every earlier entry gone. Every
// folder is there, empty or not: the library's list leaves out those that
// are missing when it is made, and keeps it for up to a second.
void PutEntry(const std::string& bytes, Place place, std::string_view name) {
  std::error_code error;
  for (const fs::path& file : Written())
    fs::remove(file, error);
  Written().clear();
  for (int k = 0; k < kPlaces; ++k)
    fs::create_directories(FolderOf(static_cast<Place>(k)), error);
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    name = kName;
  }
  Write(FolderOf(place) / std::string(1, name[0]) / std::string(name), bytes);
}

// Another entry of the same name where the library looks later: it is
// never read.
void PutDecoy(Place after, std::string_view name) {
  if (after == Place::kLastOfDirs) return;
  const auto place = static_cast<Place>(static_cast<int>(after) + 1);
  Entry decoy;
  decoy.booleans.assign(BOOLCOUNT, 1);  // generic and hardcopy both
  Write(FolderOf(place) / std::string(1, name[0]) / std::string(name), Compiled(decoy));
}

// The bytes up to the end of the standard part that their header gives,
// or nothing when the header does not fit the bytes (a count past the
// library's own, names longer than it takes, parts beyond the file's end).
// ncurses 6.4 reads past its buffers or frees a string twice on such files
// and on some malformed extended parts (a heap overflow in setupterm, a
// null name compared in tigetstr, a double free in del_curterm), which is
// the library's to mend: here the damage is inside a frame that holds,
// and only the built entries have extended parts.
std::optional<std::string> WithinItsFrame(std::string bytes) {
  auto number = [&bytes](std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                     static_cast<std::uint8_t>(bytes[at + 1]) << 8);
  };
  if (bytes.size() < 12) return bytes;
  const std::int16_t magic = number(0);
  if (magic != 0432 && magic != 01036) return bytes;
  const long most[] = {0, 512, BOOLCOUNT, NUMCOUNT, STRCOUNT, 32767};
  long end = 12;
  for (std::size_t k = 1; k <= 5; ++k) {
    const long count = number(2 * k);
    if (count < (k == 1 ? 1 : 0) || count > most[k]) return std::nullopt;
    end += k == 3 ? count * (magic == 01036 ? 4 : 2) : k == 4 ? 2 * count : count;
    if (k == 2) end += end % 2;  // names and booleans end on an even byte
  }
  if (end > static_cast<long>(bytes.size())) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(end));
  return bytes;
}

// A known type agrees with itself: every key string of its entry one the
// program honours, each with its row in the key table, and keypad strings
// without padding. Returns the key strings.
std::vector<KeyString> CheckConsistent(const TerminalType& type, const std::string& term,
                                       const std::string& what) {
  const std::vector<KeyString> key_strings =
      type.known ? HonouredKeyStrings(term) : std::vector<KeyString>{};
  std::map<std::string, KeyMeaning> rows;
  for (const KeyString& key : key_strings) {
    const std::optional<KeyMeaning> meaning = KeyCapabilityMeaning(key.capability);
    FUZZ_CHECK(meaning.has_value(), what + ": " + key.capability);
    if (key.bytes.size() >= 2 && key.bytes[0] == '\x1b') rows[key.bytes] = *meaning;
  }
  FUZZ_CHECK(type.keys.size() == rows.size(), what);
  for (const auto& [bytes, meaning] : rows) {
    const KeyMeaning* found = type.keys.Find(bytes);
    FUZZ_CHECK(found && *found == meaning, what);
  }
  for (const std::string* keypad : {&type.render.keypad_on, &type.render.keypad_off}) {
    const std::size_t start = keypad->find("$<");
    FUZZ_CHECK(start == std::string::npos || keypad->find('>', start) == std::string::npos, what);
  }
  return key_strings;
}

}  // namespace
}  // namespace velquora::fuzz

// What the library itself lets go unfreed is not the program's: it
// rebuilds its list of folders every second, dropping the old one. The
// program's own use of it is checked here instead: it leaves no terminal
// set up behind it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtinfo.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  FuzzedDataProvider input(data, size);
  const auto place = static_cast<Place>(input.ConsumeIntegralInRange(0, kPlaces - 1));
  const bool hostile = input.ConsumeIntegralInRange(0, 3) == 0;
  if (hostile) {
    std::string term = input.ConsumeRandomLengthString(64);
    std::erase(term, '\0');
    const std::optional<std::string> framed = WithinItsFrame(input.ConsumeRemainingBytesAsString());
    if (!framed) return 0;
    const std::string& bytes = *framed;
    PutEntry(bytes, place, term);
    const std::string what = "TERM [" + term + "], " + std::to_string(bytes.size()) + " bytes";
    {
      // A known type keeps its entry until its keys are first read; none
      // is left set up once the type is gone.
      const Result<TerminalType> type = LoadTerminalType(term);
      if (!type) {
        FUZZ_CHECK(cur_term == nullptr, what + ": a refused terminal left set up");
        FUZZ_CHECK(type.refusal().text == "terminal type \"" + term + "\" cannot move the cursor",
                   what + ": " + type.refusal().text);
        return 0;
      }
      // A name holding a slash names no entry: it is never a path.
      if (term.find('/') != std::string::npos) FUZZ_CHECK(!type->known, what);
      CheckConsistent(*type, term, what);
    }
    FUZZ_CHECK(cur_term == nullptr, what + ": a terminal left set up");
    return 0;
  }
  const bool decoy = input.ConsumeBool();
  const Entry entry = BuiltEntry(input);
  PutEntry(Compiled(entry), place, kName);
  if (decoy) PutDecoy(place, kName);
  const std::string what = "built entry, place " + std::to_string(static_cast<int>(place));
  const Expected expected = ExpectedOf(entry);
  {
    const Result<TerminalType> type = LoadTerminalType(std::string(kName));
    if (expected.kind == Expected::Kind::kRefused) {
      FUZZ_CHECK(cur_term == nullptr, what + ": a refused terminal left set up");
      FUZZ_CHECK(!type && type.refusal().text == "terminal type \"vq-fuzz\" cannot move the cursor",
                 what);
      return 0;
    }
    FUZZ_CHECK(type.ok(), what + ": " + type.refusal().text);
    FUZZ_CHECK(type->known == (expected.kind == Expected::Kind::kKnown), what);
    const std::vector<KeyString> found = CheckConsistent(*type, std::string(kName), what);
    if (type->known) {
      std::set<std::pair<std::string, std::string>> key_strings;
      for (const KeyString& key : found)
        key_strings.emplace(key.capability, key.bytes);
      FUZZ_CHECK(key_strings == expected.key_strings && key_strings.size() == found.size(),
                 what + ": " + std::to_string(key_strings.size()) + " key strings, expected " +
                     std::to_string(expected.key_strings.size()));
      FUZZ_CHECK(type->render.keypad_on == expected.keypad_on &&
                     type->render.keypad_off == expected.keypad_off &&
                     type->render.console_cursor == expected.console_cursor,
                 what);
    }
  }
  FUZZ_CHECK(cur_term == nullptr, what + ": a terminal left set up");
  return 0;
}
