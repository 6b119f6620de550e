// The program driver: the title screen, the dialog passes, the report on
// screen and printer, and the continue question.
#pragma once

#include <string>
#include <string_view>

#include "common/driver_state.h"
#include "frontend/console.h"
#include "frontend/keyboard.h"

namespace velquora {

// The line preceded by the blanks that nearly centre it on 80 columns:
// floor((78 - n) / 2) for a line of n <= 76 characters, none from 77 on.
std::string CenterLine(std::string_view line);

class Driver {
 public:
  Driver(DriverState& state, Console& console, Keyboard& keyboard)
      : state_(state), console_(console), keyboard_(keyboard) {}

  // Title, then dialog passes until the user declines another; never returns.
  [[noreturn]] void Run();

 private:
  DriverState& state_;
  Console& console_;
  Keyboard& keyboard_;
};

}  // namespace velquora
