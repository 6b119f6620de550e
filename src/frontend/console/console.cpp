#include "frontend/console/console.h"

#include <cstdint>
#include <cstdio>

#include "common/number_text.h"
#include "frontend/console/program_exit.h"

namespace velquora {
namespace {

constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

// The stem of the file name, upper-cased: .../frontend/dialog/driver.cpp -> DRIVER.
std::string ModuleName(std::string_view file) {
  std::size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::size_t dot = file.find('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  std::string module;
  for (char c : file)
    module.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  return module;
}

// 16-bit FNV-1a of the module name: a stable "segment" per module.
std::uint16_t ModuleSegment(std::string_view module) {
  std::uint32_t hash = 2166136261u;
  for (char c : module) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

}  // namespace

std::string ErrorLocation(const std::source_location& where) {
  std::string module = ModuleName(where.file_name());
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", static_cast<unsigned>(ModuleSegment(module)),
                static_cast<unsigned>(where.line() & 0xFFFF));
  return " in line " + std::to_string(where.line()) + " of module " + module + " at address " +
         address;
}

Console::Console(Display& display, PrinterPort& printer, CloseWait& close_wait)
    : display_(display), printer_(printer), close_wait_(close_wait) {}

void Console::ClearScreen() {
  screen_.ClearWindow();
}

void Console::SetCursor(std::optional<int> row, std::optional<int> col, std::optional<int> visible,
                        Where where) {
  // Every value is checked before anything moves.
  const bool bad_row = row && (*row < 1 || *row > kScreenRows);
  const bool bad_col = col && (*col < 1 || *col > kScreenCols);
  const bool bad_visible = visible && *visible != 0 && *visible != 1;
  if (bad_row || bad_col || bad_visible) FatalError(kIllegalFunctionCall, where);
  screen_.MoveCursor(row ? Row{*row} : screen_.CursorRow(), col ? Col{*col} : screen_.CursorCol());
  if (visible) screen_.SetCursorVisible(*visible == 1);
}

void Console::WriteText(Target target, std::string_view text, bool ends_line, Where where) {
  WriteItem(target, text, ends_line, where);
}

void Console::WriteNumber(Target target, float value, Where where) {
  WriteItem(target, NumberItem(value), false, where);
}

void Console::WriteRaw(std::string_view text) {
  for (char c : text)
    screen_.PutChar(static_cast<std::uint8_t>(c));
}

std::string Console::Blanks(int count, Where where) {
  if (count < 0) FatalError(kIllegalFunctionCall, where);
  return std::string(static_cast<std::size_t>(count), ' ');
}

void Console::EndProgram() {
  // Nothing more is written, but the terminal must show all that was, before
  // anything the printer's end may cost.
  Flush();
  ClosePrinter();
  throw ProgramExit{0, 0, ""};
}

void Console::FatalError(std::string_view message, Where where) {
  // Always a line end first, even from column 1, so the report stands on a
  // row of its own below whatever was being written.
  EndLine();
  WriteRaw(message);
  WriteRaw(ErrorLocation(where));
  EndLine();
  ClosingSteps();
}

void Console::ClosingSteps() {
  // The report (or "*Break*") reaches the terminal before the printer is
  // touched again, whatever closing it costs.
  Flush();
  ClosePrinter();
  EndLine();
  WriteRaw(kHitAnyKey);
  Flush();
  close_wait_.PauseDiscardAndWaitKey();
  EndLine();
  Flush();
  throw ProgramExit{0, 0, ""};
}

void Console::Bell() {
  display_.Bell();
}

void Console::Flush() {
  CursorStyle style = screen_.CursorVisible() ? CursorStyle::kShown : CursorStyle::kHidden;
  display_.Present(screen_, edit_cursor_.value_or(style));
}

void Console::WriteItem(Target target, std::string_view text, bool ends_line, Where where) {
  if (target == Target::kPrinter) {
    std::string bytes;
    printer_line_.Item(text, ends_line, bytes);
    SendToPrinter(bytes, where);
    return;
  }
  PlaceOnScreen(text.size());
  WriteRaw(text);
  if (ends_line) EndLine();
}

void Console::PlaceOnScreen(std::size_t length) {
  const Col col = screen_.CursorCol();
  const std::size_t room = static_cast<std::size_t>(kPastEndCol - col);  // 0 past the end
  // An item that does not fit starts on a new row, unless it already stands
  // at column 1, where more room cannot be had; an empty item always fits.
  if (length > room && col != Col{1}) EndLine();
}

void Console::SendToPrinter(std::string_view bytes, Where where) {
  if (bytes.empty()) return;
  // The port opens on the first byte; even when that fails it has to be
  // closed once at the end, and the report below writes to the screen only,
  // so a failing printer cannot fail the report again.
  printer_open_ = true;
  PrinterStatus status = printer_.Send(bytes);
  if (status != PrinterStatus::kOk) FatalError(PrinterMessage(status), where);
}

void Console::ClosePrinter() {
  if (!printer_open_) return;
  printer_open_ = false;
  printer_.Close();
}

}  // namespace velquora
