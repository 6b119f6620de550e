// velquora: biorhythm compatibility of two people, on a terminal.
//
// main wires the platform (the real terminal and printer) to the console
// layer and runs the driver. The program ends by a ProgramExit thrown from
// the console; catching it here lets the terminal guard restore every mode
// before the process exits.
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/console/console.h"
#include "frontend/console/program_exit.h"
#include "frontend/dialog/driver.h"
#include "frontend/keyboard/key_source.h"
#include "frontend/keyboard/keyboard.h"
#include "platform/child_group.h"
#include "platform/command_line.h"
#include "platform/printer.h"
#include "platform/script_output.h"
#include "platform/scripting/command_run.h"
#include "platform/signals.h"
#include "platform/stderr_lines.h"
#include "platform/terminal.h"

namespace {

velquora::ProgramExit RunProgram(velquora::Terminal& terminal, velquora::PrinterPort& printer) {
  try {
    velquora::KeySource keys(terminal, terminal.keys());
    velquora::Console console(terminal, printer, keys);
    velquora::Keyboard keyboard(console, keys);
    velquora::DriverState state;
    velquora::Driver(state, console, keyboard).Run();
  } catch (const velquora::ProgramExit& exit) {
    return exit;
  }
}

// A printer's note: a command's own messages may add lines of their own.
void WriteLine(const std::string& line) {
  velquora::WriteErrorText(line);
}

// The printer's end, once the terminal's handlers are gone: a signal that
// kills the program meanwhile (SIGQUIT during the wait for the command, say)
// stops the command first, as it does during the dialog.
int FinishPrinter(velquora::ChannelPrinter& printer) {
  std::vector<int> deadly = {SIGINT};
  for (const velquora::SignalRule& rule : velquora::kSignalTable)
    if (rule.action == velquora::SignalAction::kFatal) deadly.push_back(rule.signal);
  const velquora::StopChildGroupOnSignals stop_command(deadly);
  return printer.Finish(WriteLine);
}

// The printer and the terminal, in that order: a printer setting that is
// refused is said before the terminal turns raw.
struct Devices {
  std::unique_ptr<velquora::ChannelPrinter> printer;
  std::unique_ptr<velquora::Terminal> terminal;
};

velquora::Result<Devices> OpenDevices() {
  auto printer = velquora::MakePrinter(std::getenv("VELQUORA_PRINTER"),
                                       std::getenv("VELQUORA_PRINTER_CHARSET"));
  if (!printer) return printer.refusal();
  auto terminal = velquora::Terminal::Open();
  if (!terminal) return terminal.refusal();
  return Devices{std::move(printer).value(), std::move(terminal).value()};
}

// An exception that escaped the dialog: the terminal back, the cause said,
// and the printer command ended as at any other end.
int EndWithInternalError(Devices& devices, const std::exception& failure) {
  devices.terminal.reset();
  velquora::WriteErrorLine(std::string("internal error: ") + failure.what());
  FinishPrinter(*devices.printer);
  return velquora::kExitInternal;
}

int RunDialog() {
  velquora::Result<Devices> opened = OpenDevices();
  if (!opened) return velquora::ReportRefusal(opened.refusal().text);
  Devices devices = std::move(opened).value();
  velquora::ProgramExit exit;
  try {
    exit = RunProgram(*devices.terminal, *devices.printer);
  } catch (const std::exception& failure) {
    return EndWithInternalError(devices, failure);
  }
  // The terminal first, so that the printer's lines and its wait for a
  // command happen on a cooked terminal, where Ctrl+C can end that wait.
  devices.terminal.reset();
  if (!exit.note.empty()) WriteLine(exit.note);
  const int stop_signal = FinishPrinter(*devices.printer);
  if (exit.signal == 0) exit.signal = stop_signal;
  // Dies of the signal that ended it, so that the parent sees that signal.
  if (exit.signal != 0) velquora::DieOfSignal(exit.signal);
  return exit.status;
}

}  // namespace

int main(int argc, char** argv) {
  // For good, not only while the terminal is raw: a parent that ignores
  // SIGCHLD would otherwise have the printer command reaped unseen, and its
  // failure taken for success when it is waited for at the very end.
  std::signal(SIGCHLD, SIG_DFL);
  if (const velquora::CommandEntry* command = velquora::ScriptingCommandOf(argc, argv)) {
    return velquora::RunScriptingCommand(*command, argc, argv);
  }
  const velquora::Result<velquora::CommandLineRequest> request =
      velquora::ReadCommandLine(argc, argv);
  if (!request) return velquora::ReportUsageError(request.refusal().text);
  if (!request->run_dialog) return velquora::WriteAnswer(request->answer);
  return RunDialog();
}
