// Everything the program writes, and how it ends: text and number items on
// the screen and the printer with their placement rules, the cursor, clearing,
// blanks, the normal end and the fatal report.
//
// Every operation takes the caller's source location by default: a fatal
// report names the program line where the failure happened.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "frontend/console/ports.h"
#include "frontend/console/printer_line.h"
#include "frontend/console/screen.h"

namespace velquora {

enum class Target { kScreen, kPrinter };

// " in line N of module M at address XXXX:XXXX" for a program location: the
// caller's line, the upper-case stem of its file name, and an address derived
// from both, the same in every run.
std::string ErrorLocation(const std::source_location& where);

// The key wait of the closing steps (a short pause, keys typed meanwhile
// discarded, then one key). The key source implements it; the console only
// calls it, so that the console need not know how keys are read.
class CloseWait {
 public:
  virtual ~CloseWait() = default;
  virtual void PauseDiscardAndWaitKey() = 0;
};

class Console {
 public:
  using Where = std::source_location;

  // All three outlive the console.
  Console(Display& display, PrinterPort& printer, CloseWait& close_wait);

  void ClearScreen();
  // An omitted value keeps the current one. Row 1-25, column 1-80, visible
  // 0 or 1; anything else is a fatal "Illegal function call".
  void SetCursor(std::optional<int> row, std::optional<int> col, std::optional<int> visible,
                 Where where = Where::current());
  void WriteText(Target target, std::string_view text, bool ends_line,
                 Where where = Where::current());
  void WriteNumber(Target target, float value, Where where = Where::current());
  // Column 1 of the next row on the screen, scrolling the window from its
  // bottom row: what an empty item that ends the line does.
  void EndLine() { screen_.LineEnd(); }
  // Text at the cursor, character by character, with no placement test.
  void WriteRaw(std::string_view text);
  std::string Blanks(int count, Where where = Where::current());

  [[noreturn]] void EndProgram();
  [[noreturn]] void FatalError(std::string_view message, Where where = Where::current());
  // Closing steps shared with the break sequence: the report shown, printer
  // closed, a line end, "Hit any key to return to system", the key wait,
  // exit status 0.
  [[noreturn]] void ClosingSteps();

  void Bell();
  // The line editor's cursor: while set, the cursor is drawn at the screen
  // cursor in this shape whatever the visibility flag says.
  void SetEditCursor(std::optional<CursorStyle> style) { edit_cursor_ = style; }
  // Places the cursor for the line editor's echo: no checks, and column 81
  // (past the end of a full row) allowed.
  void PlaceCursor(Row row, Col col) { screen_.MoveCursor(row, col); }
  // Makes the display show the model; called before every wait for input.
  void Flush();

  const Screen& screen() const { return screen_; }

 private:
  void WriteItem(Target target, std::string_view text, bool ends_line, Where where);
  void PlaceOnScreen(std::size_t length);
  void SendToPrinter(std::string_view bytes, Where where);
  // Closes the channel once if anything was ever sent.
  void ClosePrinter();

  Display& display_;
  PrinterPort& printer_;
  CloseWait& close_wait_;
  Screen screen_;
  std::optional<CursorStyle> edit_cursor_;
  PrinterLineWriter printer_line_;
  bool printer_open_ = false;
};

}  // namespace velquora
