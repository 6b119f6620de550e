// A scripting command's port as a test sees it: what the command wrote,
// refused and noted, a day of the test's choosing, standard output a
// terminal of the test's choosing or none, input files of the test's own
// text, and the batch it asked for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/scripting/command_io.h"
#include "frontend/scripting/compare_command.h"

namespace velquora {

class RecordedIo final : public CommandIo {
 public:
  std::string& out() override { return out_; }
  bool FlushIfFull() override { return true; }
  int Finish(int status) override {
    written += out_;
    out_.clear();
    return status;
  }
  // Each refusal a line.
  int Refuse(const Refusal& why) override {
    refused += why.text + "\n";
    return 1;
  }
  void Note(std::string_view line) override {
    noted += line;
    noted += '\n';
  }
  CivilDate Today() override { return today; }
  std::optional<int> TerminalRows() override { return rows; }
  // The text of `files` by name, "-" standing for `input`; a name it lacks
  // cannot be opened. A last line without its line feed counts; no line
  // here is cut.
  bool ReadLines(const std::vector<std::string_view>& names, std::size_t, std::string_view,
                 const std::function<bool(const InputLine&)>& take) override {
    static constexpr std::string_view kStandardInput = "-";
    bool all_read = true;
    for (const std::string_view name : names.empty() ? std::vector{kStandardInput} : names) {
      const auto file = files.find(std::string(name));
      if (name != kStandardInput && file == files.end()) {
        refused += std::string(name) + ": No such file or directory\n";
        all_read = false;
        continue;
      }
      const std::string_view source = name == kStandardInput ? std::string_view() : name;
      std::size_t number = 0;
      for (std::string_view text = name == kStandardInput ? input : file->second; !text.empty();) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (!take({source, ++number, text.substr(0, end)})) return all_read;
        text.remove_prefix(std::min(end + 1, text.size()));
      }
    }
    return all_read;
  }
  int CompareBatch(const CompareCommand& command) override {
    batch_files = command.operands.size();
    return 7;
  }

  std::string input;                         // standard input
  std::map<std::string, std::string> files;  // by name
  std::string written, refused, noted;
  std::size_t batch_files = 0;
  CivilDate today{.year = 2026, .month = 6, .day = 15};
  std::optional<int> rows;  // standard output as a terminal of these rows

 private:
  std::string out_;
};

}  // namespace velquora
