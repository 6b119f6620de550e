// A command's port that records what the command said, on a day of the
// test's choosing, with standard output a terminal of the test's choosing
// or none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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
  int Refuse(const Refusal& why) override {
    refused += why.text;
    return 1;
  }
  void Note(std::string_view line) override {
    noted += line;
    noted += '\n';
  }
  CivilDate Today() override { return today; }
  std::optional<int> TerminalRows() override { return rows; }
  int CompareBatch(const CompareCommand& command) override {
    batch_files = command.operands.size();
    return 7;
  }

  std::string written, refused, noted;
  std::size_t batch_files = 0;
  CivilDate today{.year = 2026, .month = 6, .day = 15};
  std::optional<int> rows;  // standard output as a terminal of these rows

 private:
  std::string out_;
};

}  // namespace velquora
