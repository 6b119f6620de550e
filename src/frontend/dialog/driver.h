// The program driver: the title screen, the dialog passes, the report on
// screen and printer, and the continue question.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "frontend/console/console.h"
#include "frontend/dialog/driver_state.h"
#include "frontend/keyboard/keyboard.h"
#include "frontend/report/report_lines.h"

namespace velquora {

// The line preceded by the blanks that nearly centre it on 80 columns:
// floor((78 - n) / 2) for a line of n <= 76 characters, none from 77 on.
std::string CenterLine(std::string_view line);

// The printer lines' figures as the record holds them.
PassFigures PassFiguresOf(const DriverState& state);

class Driver {
 public:
  Driver(DriverState& state, Console& console, Keyboard& keyboard)
      : state_(state), console_(console), keyboard_(keyboard) {}

  // Title, then dialog passes until the user declines another; never returns.
  [[noreturn]] void Run();

 private:
  void SetUpTitle();
  void ShowTitle();
  void WaitForKey();
  void BlankKeyRow();
  void RunDialog();
  void AskNames();
  // Asks for one birth date until it is accepted and countable; returns its
  // cleaned form.
  std::string AskDate(std::string_view prompt);
  void Compute();
  void WriteReport();

  // A line of items on the screen, the last item ending it.
  void Line(std::initializer_list<std::string_view> items);
  void EmptyLine();
  // A label, a number item and "%" ending the screen's line.
  void NumberLine(std::string_view label, float value);
  // One of the report's printer lines, from the record. It takes its
  // caller's location, so that a printer failure's report names the report
  // line that failed.
  using Where = Console::Where;
  void PrinterLine(ReportLine line, Where where = Where::current());

  DriverState& state_;
  Console& console_;
  Keyboard& keyboard_;
};

}  // namespace velquora
