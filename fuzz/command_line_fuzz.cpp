// Command-line words through the option reader and each command's
// interpretation of what it read.
//
// The input is the words, divided by NUL bytes (a command-line word holds
// none). They are read against the tables of the program itself and of
// every scripting command, and each reading is held against a model of the
// GNU rules written here: `--name`, `--name=value` and `--name value`, any
// unique prefix of a long name (an exact name winning), bundled short
// options, a second value the next word (`--with NAME DATE`), a lone "-" an
// operand, "--" ending the options, an option that answers at once (help,
// version) ending the reading. The reading must
// succeed exactly when the model's does, with the same options, values and
// operands, each a view into the caller's own words; a refusal is
// showable once standard error shows it. Then each command's
// interpretation: compare and chart take the operand counts and the
// numbers they allow and the options that go together, group its numbers
// and the options that go together, and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "frontend/scripting/chart_command.h"
#include "frontend/scripting/command_table.h"
#include "frontend/scripting/compare_command.h"
#include "frontend/scripting/cycle_chart.h"
#include "frontend/scripting/group_command.h"
#include "frontend/scripting/option_table.h"
#include "fuzz_check.h"
#include "platform/command_line.h"
#include "platform/option_reader.h"
#include "text_checks.h"

namespace velquora::fuzz {
namespace {

constexpr std::size_t kMostWords = 16;

// The program's own table, as its command line reads it.
constexpr int kMainVersion = 0;
constexpr OptionEntry kMainTable[] = {
    kHelpOption,
    {.name = "version", .id = kMainVersion, .letter = 'V', .answers = true},
};

// An option the model found, where its value lies in the words, and the
// word of its second value (0 for none: the first word is never one).
struct ModelOption {
  int id = 0;
  std::size_t word = 0, offset = 0, length = 0;
  std::size_t second = 0;
};

struct ModelReading {
  bool ok = true;
  std::vector<ModelOption> options;
  std::vector<std::size_t> operands;  // word indices
  std::optional<int> answer;
};

// The long options a typed name stands for: the one it spells exactly, or
// every one it is a prefix of.
std::vector<const OptionEntry*> Matches(std::string_view name, std::span<const OptionEntry> table) {
  std::vector<const OptionEntry*> found;
  for (const OptionEntry& entry : table) {
    if (entry.name == name) return {&entry};
    if (!name.empty() && entry.name.starts_with(name)) found.push_back(&entry);
  }
  return found;
}

// Reads one "--..." word at `k` (and perhaps its value after it); false for
// a usage error.
bool ModelLong(const std::vector<std::string_view>& words, std::size_t& k,
               std::span<const OptionEntry> table, ModelReading& reading) {
  const std::string_view body = words[k].substr(2);
  const std::size_t equals = body.find('=');
  const std::vector<const OptionEntry*> found = Matches(body.substr(0, equals), table);
  if (found.size() != 1) return false;
  const OptionEntry& entry = *found.front();
  ModelOption option{entry.id};
  if (entry.value != OptionValue::kNone) {
    if (equals != std::string_view::npos) {
      option.word = k;
      option.offset = 2 + equals + 1;
      option.length = body.size() - equals - 1;
    } else {
      if (k + 1 >= words.size()) return false;
      option.word = ++k;
      option.length = words[k].size();
    }
    // A second value: the next word, whatever it holds.
    if (entry.value == OptionValue::kTwo) {
      if (k + 1 >= words.size()) return false;
      option.second = ++k;
    }
  } else if (equals != std::string_view::npos) {
    return false;
  }
  reading.options.push_back(option);
  if (entry.answers) reading.answer = entry.id;
  return true;
}

// Reads a word of bundled letters; false for a usage error. The tables'
// letters take no value.
bool ModelShort(std::string_view word, std::span<const OptionEntry> table, ModelReading& reading) {
  for (const char letter : word.substr(1)) {
    const OptionEntry* entry = nullptr;
    for (const OptionEntry& candidate : table) {
      if (candidate.letter != 0 && candidate.letter == letter) entry = &candidate;
    }
    if (entry == nullptr) return false;
    reading.options.push_back({entry->id});
    if (entry->answers) {
      reading.answer = entry->id;
      return true;
    }
  }
  return true;
}

ModelReading Model(const std::vector<std::string_view>& words, std::span<const OptionEntry> table) {
  ModelReading reading;
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string_view word = words[k];
    if (word == "--") {
      for (++k; k < words.size(); ++k)
        reading.operands.push_back(k);
      break;
    }
    if (word.size() < 2 || word[0] != '-') {
      reading.operands.push_back(k);
      continue;
    }
    reading.ok =
        word[1] == '-' ? ModelLong(words, k, table, reading) : ModelShort(word, table, reading);
    if (!reading.ok || reading.answer) break;
  }
  return reading;
}

std::string Describe(const std::vector<std::string_view>& words) {
  std::string text = "words:";
  for (const std::string_view word : words)
    text += " [" + ShownText(word) + "]";
  return text;
}

void CheckUsageRefusal(const Refusal& refusal, const std::string& what) {
  FUZZ_CHECK(!refusal.text.empty() && IsShowable(ShownText(refusal.text)),
             what + "\n" + refusal.text);
}

// The reading against the model, view by view.
void CheckReading(const Result<OptionWords>& read, const ModelReading& model,
                  const std::vector<std::string_view>& words) {
  const std::string what = Describe(words);
  FUZZ_CHECK(read.ok() == model.ok, what + (read ? "" : "\n" + read.refusal().text));
  if (!read) return CheckUsageRefusal(read.refusal(), what);
  FUZZ_CHECK(read->answer == model.answer, what);
  FUZZ_CHECK(read->options.size() == model.options.size(), what);
  for (std::size_t k = 0; k < model.options.size(); ++k) {
    const OptionUse& use = read->options[k];
    const ModelOption& expected = model.options[k];
    FUZZ_CHECK(use.id == expected.id, what);
    if (expected.length == 0) {
      FUZZ_CHECK(use.value.empty(), what);
    } else {
      FUZZ_CHECK(use.value.data() == words[expected.word].data() + expected.offset &&
                     use.value.size() == expected.length,
                 what + " option " + std::to_string(k));
    }
    const std::string_view second =
        expected.second == 0 ? std::string_view() : words[expected.second];
    FUZZ_CHECK(use.second.data() == second.data() && use.second.size() == second.size(),
               what + " option " + std::to_string(k) + "'s second value");
  }
  FUZZ_CHECK(read->operands.size() == model.operands.size(), what);
  for (std::size_t k = 0; k < model.operands.size(); ++k) {
    const std::string_view word = words[model.operands[k]];
    FUZZ_CHECK(read->operands[k].data() == word.data() && read->operands[k].size() == word.size(),
               what + " operand " + std::to_string(k));
  }
}

// Digits alone, from `low` to `high`; zeros before them count for nothing.
bool IsNumberIn(std::string_view text, long low, long high) {
  if (text.empty()) return false;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
  if (text.size() > 10) return false;  // a long holds ten digits
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

// Whether the reading holds option `option`.
template <typename Option>
bool Holds(const OptionWords& read, Option option) {
  return std::ranges::any_of(read.options,
                             [option](const OptionUse& use) { return use.id == OptionId(option); });
}

// (Help answers before a command reads its words: no command sees it.)
void CheckCompare(const OptionWords& read, const std::string& what) {
  const Result<CompareCommand> parsed = ParseCompare(read);
  const bool batch = Holds(read, CompareOption::kBatch), json = Holds(read, CompareOption::kJson),
             csv = Holds(read, CompareOption::kCsv), header = Holds(read, CompareOption::kHeader);
  // A batch reads files named by its operands, an empty one naming none;
  // the CSV forms are the batch's alone.
  const bool names_files =
      std::ranges::none_of(read.operands, [](std::string_view operand) { return operand.empty(); });
  const bool takes =
      (batch && names_files) || (!batch && !csv && !header && read.operands.size() == 4);
  FUZZ_CHECK(parsed.ok() == takes, what);
  if (!parsed) return CheckUsageRefusal(parsed.refusal(), what);
  FUZZ_CHECK(parsed->batch == batch && parsed->json == json && parsed->csv == csv &&
                 parsed->header == header,
             what);
  FUZZ_CHECK(parsed->operands == read.operands, what);
}

void CheckChart(const OptionWords& read, const std::string& what) {
  const Result<ChartCommand> parsed = ParseChart(read);
  bool takes = read.operands.size() == 2 || read.operands.size() == 4;
  int days = 29, width = CycleChart::kDefaultWidth;
  std::optional<std::string_view> from;
  for (const OptionUse& use : read.options) {
    if (use.id == OptionId(ChartOption::kDays)) {
      takes = takes && IsNumberIn(use.value, 1, 100000);
      if (takes) days = std::stoi(std::string(use.value));
    } else if (use.id == OptionId(ChartOption::kWidth)) {
      takes = takes && IsNumberIn(use.value, CycleChart::kMinWidth, CycleChart::kMaxWidth);
      if (takes) width = std::stoi(std::string(use.value));
    } else if (use.id == OptionId(ChartOption::kFrom)) {
      from = use.value;
    }
  }
  // The picture's width follows its days: --width is the text's alone; and
  // the picture comes alone or in its page, not both.
  const bool svg = Holds(read, ChartOption::kSvg), html = Holds(read, ChartOption::kHtml);
  takes = takes && !(svg && html) && !((svg || html) && Holds(read, ChartOption::kWidth));
  FUZZ_CHECK(parsed.ok() == takes, what);
  if (!parsed) return CheckUsageRefusal(parsed.refusal(), what);
  const ChartCommand& command = *parsed;
  FUZZ_CHECK(
      command.days == days && command.width == width && command.svg == svg && command.html == html,
      what);
  FUZZ_CHECK(command.from.has_value() == from.has_value() &&
                 (!from || command.from->data() == from->data()),
             what);
  FUZZ_CHECK(command.operands == read.operands, what);
}

// group: the numbers it allows, and the options that exclude each other.
void CheckGroup(const OptionWords& read, const std::string& what) {
  const Result<GroupCommand> parsed = ParseGroup(read);
  bool takes = true;
  for (const OptionUse& use : read.options) {
    if (use.id == OptionId(GroupOption::kTop) || use.id == OptionId(GroupOption::kBest)) {
      takes = takes && IsNumberIn(use.value, 1, 2147483647);
    }
  }
  const bool matrix = Holds(read, GroupOption::kMatrix), best = Holds(read, GroupOption::kBest),
             top = Holds(read, GroupOption::kTop), with = Holds(read, GroupOption::kWith),
             json = Holds(read, GroupOption::kJson);
  takes = takes && !(matrix && (json || top || best || with)) && !(best && (top || with));
  FUZZ_CHECK(parsed.ok() == takes, what);
  if (!parsed) return CheckUsageRefusal(parsed.refusal(), what);
  FUZZ_CHECK(parsed->matrix == matrix && parsed->best.has_value() == best &&
                 parsed->top.has_value() == top && parsed->with.has_value() == with &&
                 parsed->json == json,
             what);
  FUZZ_CHECK(parsed->files == read.operands, what);
}

// The program's own command line, from a real argv.
void CheckProgram(const std::vector<std::string_view>& words, const ModelReading& model) {
  std::vector<std::string> copies = {"velquora"};
  for (const std::string_view word : words)
    copies.emplace_back(word);
  std::vector<char*> argv;
  for (std::string& copy : copies)
    argv.push_back(copy.data());
  argv.push_back(nullptr);
  const Result<CommandLineRequest> request =
      ReadCommandLine(static_cast<int>(copies.size()), argv.data());
  const std::string what = Describe(words);
  const bool takes = model.ok && (model.answer || model.operands.empty());
  FUZZ_CHECK(request.ok() == takes, what);
  if (!request) return CheckUsageRefusal(request.refusal(), what);
  FUZZ_CHECK(request->run_dialog == !model.answer, what);
  if (model.answer) {
    FUZZ_CHECK(request->answer.starts_with(*model.answer == kHelpOptionId ? "Usage: velquora"
                                                                          : "velquora "),
               what);
  }
}

}  // namespace
}  // namespace velquora::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velquora;
  using namespace velquora::fuzz;
  // The words live in a buffer of their own, so that a view past one shows.
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < text.size() && words.size() < kMostWords;) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    words.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  const std::string what = Describe(words);

  const ModelReading main_model = Model(words, kMainTable);
  CheckReading(ReadOptions(words, kMainTable), main_model, words);
  CheckProgram(words, main_model);

  for (const CommandEntry& command : ScriptingCommands()) {
    const Result<OptionWords> read = ReadOptions(words, command.options);
    CheckReading(read, Model(words, command.options), words);
    if (!read || read->answer) continue;
    if (command.name == "compare") CheckCompare(*read, what);
    if (command.name == "chart") CheckChart(*read, what);
    if (command.name == "group") CheckGroup(*read, what);
  }
  return 0;
}
