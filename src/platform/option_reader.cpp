#include "platform/option_reader.h"

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

#include "common/program_name.h"
#include "common/shown_text.h"

namespace velquora {
namespace {

// getopt_long returns a long option's `val`; from here on, so that no long
// option is taken for a letter. A letter comes back as itself.
constexpr int kFirstLongCode = 256;
// What getopt_long returns for an operand when the options string starts
// with '-': operands come back in order, among the options.
constexpr int kOperandCode = 1;

// The table in getopt_long's terms. Its strings live as long as it does.
class GetoptTable {
 public:
  explicit GetoptTable(std::span<const OptionEntry> table) : table_(table) {
    // '-': operands in order; ':': a missing value is told apart, silently.
    letters_ = "-:";
    names_.reserve(table.size());
    for (std::size_t index = 0; index < table.size(); ++index) {
      const OptionEntry& entry = table[index];
      const bool takes_value = entry.value != OptionValue::kNone;
      if (entry.letter != 0) {
        letters_.push_back(entry.letter);
        if (takes_value) letters_.push_back(':');
      }
      names_.emplace_back(entry.name);
      longs_.push_back({names_.back().c_str(), takes_value ? required_argument : no_argument,
                        nullptr, kFirstLongCode + static_cast<int>(index)});
    }
    longs_.push_back({nullptr, 0, nullptr, 0});
  }

  const char* letters() const { return letters_.c_str(); }
  const option* longs() const { return longs_.data(); }

  // The option a code of getopt_long stands for (a letter or a long option).
  const OptionEntry* Entry(int code) const {
    if (code >= kFirstLongCode) return &table_[static_cast<std::size_t>(code - kFirstLongCode)];
    for (const OptionEntry& entry : table_) {
      if (entry.letter != 0 && entry.letter == code) return &entry;
    }
    return nullptr;
  }

  // The long options that `name` abbreviates.
  std::vector<std::string_view> Abbreviated(std::string_view name) const {
    std::vector<std::string_view> found;
    for (const OptionEntry& entry : table_) {
      if (!name.empty() && entry.name.starts_with(name)) found.push_back(entry.name);
    }
    return found;
  }

 private:
  std::span<const OptionEntry> table_;
  std::string letters_;
  std::vector<std::string> names_;
  std::vector<option> longs_;
};

// The words as getopt_long wants them: copies that end in NUL, after a
// program name; and the way back from what it points at to the caller's
// words, so that what is returned outlives the copies.
class Argv {
 public:
  explicit Argv(std::span<const std::string_view> words) : words_(words) {
    copies_.reserve(words.size() + 1);
    copies_.emplace_back(kProgramName);
    for (const std::string_view word : words)
      copies_.emplace_back(word);
    for (std::string& copy : copies_)
      pointers_.push_back(copy.data());
    pointers_.push_back(nullptr);
  }

  int count() const { return static_cast<int>(copies_.size()); }
  char** pointers() { return pointers_.data(); }

  // The caller's text from `at` (which points into a copy) to its word's end.
  std::string_view View(const char* at) const {
    const std::less_equal<const char*> not_after;
    for (std::size_t index = 1; index < copies_.size(); ++index) {
      const std::string& copy = copies_[index];
      if (not_after(copy.data(), at) && not_after(at, copy.data() + copy.size())) {
        return words_[index - 1].substr(static_cast<std::size_t>(at - copy.data()));
      }
    }
    return {};
  }
  // The word at getopt_long's index `index`.
  std::string_view Word(int index) const {
    if (index < 1 || index >= count()) return {};
    return View(pointers_[static_cast<std::size_t>(index)]);
  }

 private:
  std::span<const std::string_view> words_;
  std::vector<std::string> copies_;
  std::vector<char*> pointers_;
};

// The long option's name as typed, before any "=VALUE".
std::string_view TypedName(std::string_view word) {
  const std::string_view body = word.substr(2);
  return body.substr(0, body.find('='));
}

// "--NAME" that matched nothing, or more than one option.
Refusal UnknownLongOption(const GetoptTable& getopt, std::string_view word) {
  const std::vector<std::string_view> options = getopt.Abbreviated(TypedName(word));
  if (options.size() < 2) return Refusal{"unrecognized option " + QuotedText(word)};
  std::string text = "option " + QuotedText(word) + " is ambiguous; possibilities:";
  for (const std::string_view name : options) {
    text += " '--";
    text += name;
    text += "'";
  }
  return Refusal{std::move(text)};
}

// What getopt_long found wrong, in its own words. `code` is '?' or ':'.
Refusal GetoptRefusal(int code, const GetoptTable& getopt, const Argv& argv) {
  const OptionEntry* entry = getopt.Entry(optopt);
  const std::string_view word = argv.Word(optind - 1);
  if (optopt >= kFirstLongCode && code == '?' && word.starts_with("--=")) {
    return Refusal{"unrecognized option " + QuotedText(word)};
  }
  if (optopt >= kFirstLongCode) {
    const std::string name = "--" + std::string(entry->name);
    return Refusal{"option '" + name +
                   (code == ':' ? "' requires an argument" : "' doesn't allow an argument")};
  }
  if (optopt == 0) return UnknownLongOption(getopt, word);
  const std::string letter(1, static_cast<char>(optopt));
  if (code == ':') return Refusal{"option requires an argument -- '" + letter + "'"};
  return Refusal{"invalid option -- '" + letter + "'"};
}

}  // namespace

Result<OptionWords> ReadOptions(std::span<const std::string_view> words,
                                std::span<const OptionEntry> table) {
  const GetoptTable getopt(table);
  Argv argv(words);
  OptionWords read;
  optind = 0;  // a fresh start, whatever an earlier reading left
  opterr = 0;
  for (;;) {
    // getopt_long keeps its state in globals: the command line is read once,
    // before any thread starts.
    const int code = getopt_long(  // NOLINT(concurrency-mt-unsafe)
        argv.count(), argv.pointers(), getopt.letters(), getopt.longs(), nullptr);
    if (code == -1) break;
    if (code == kOperandCode) {
      read.operands.push_back(argv.View(optarg));
      continue;
    }
    if (code == '?' || code == ':') return GetoptRefusal(code, getopt, argv);
    const OptionEntry& entry = *getopt.Entry(code);
    OptionUse use;
    use.id = entry.id;
    if (entry.value != OptionValue::kNone) use.value = argv.View(optarg);
    if (entry.value == OptionValue::kTwo) {
      // The second value is the next word, whatever it holds, as getopt
      // takes the first.
      if (optind >= argv.count()) {
        return Refusal{"option '--" + std::string(entry.name) + "' requires two arguments"};
      }
      use.second = argv.Word(optind++);
    }
    read.options.push_back(use);
    if (entry.answers) {
      read.answer = entry.id;
      return read;
    }
  }
  // After "--", every word is an operand.
  for (int index = optind; index < argv.count(); ++index)
    read.operands.push_back(argv.Word(index));
  return read;
}

}  // namespace velquora
