// velquora_bench: what a user of velquora feels, measured on the real binary
// in a pseudo-terminal of 80x25, each figure beside a baseline measured in
// the same run: CPU while waiting, key echo latency, bytes per edit and per
// screen, start-up time, peak memory and the lone-Esc delay. Prints a table
// of medians over repeated runs; it never fails on a figure, only when it
// cannot drive the programs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "measures.h"
#include "proc_stats.h"
#include "pty_process.h"

namespace velquora::bench {
namespace {

struct Options {
  std::string binary = VELQUORA_BINARY;
  std::string baseline = VELQUORA_TITLE_BASELINE;
  std::string baseline_cxx = VELQUORA_TITLE_BASELINE_CXX;
  std::string floor = VELQUORA_TITLE_FLOOR;
  int runs = 5;
  double idle_seconds = 2.0;
  int chars = 50;  // the line length of the edits
  int edits = 10;  // Backspaces, insertions and Escs per run
  Duration settle = std::chrono::milliseconds(10);
  Duration deadline = std::chrono::seconds(10);
  // Start-up alone: every program in turn, `runs` times, and the spread.
  bool startup_only = false;
  // Another build of the program (an earlier commit's, say), timed beside
  // this one in the start-up runs.
  std::string other_binary;
};

// One list of per-run figures for each row of the table.
// What editing at the end and the start of a line costs one line editor, a
// figure a run.
struct EditFigures {
  std::vector<double> echo, end_bytes, backspace, insert;
};

// One program's start-up, a figure a run: until its title is complete on
// the clock, and in CPU time (the scheduler's), which the machine's load
// changes far less; and its peak memory (VmHWM), at the report for the
// program, at their titles for the tiny ones.
struct StartupFigures {
  std::vector<double> wall, cpu, peak;
};

struct Results {
  std::vector<double> idle_title, idle_prompt, idle_fatal, idle_cat;
  std::vector<double> fine_title, fine_prompt, fine_fatal, fine_cat;
  std::vector<double> echo_kernel;
  EditFigures edits, edits_readline;  // the program's, and bash's readline
  std::vector<double> title_bytes, title_visible, pass_bytes, pass_visible;
  StartupFigures program, other, less;
  // The tiny programs: the title's bytes from C, from C++ with the shared
  // C++ runtime loaded, and the floor under the program's own constraints.
  StartupFigures c, cxx, floor;
  std::vector<double> esc;
};

constexpr const char* kTitleKeyPrompt = "Hit any key to continue . . .";

class Bench {
 public:
  explicit Bench(Options options);
  ~Bench() { std::filesystem::remove_all(folder_); }
  void Run();
  void PrintTable() const;
  void RunStartups();
  void PrintStartups() const;

 private:
  std::vector<std::string> Environment() const;
  Launch Program(const std::string& printer) const;
  void Idle(PtyProcess& process, std::vector<double>& ticks, std::vector<double>& fine) const;
  void RunKernel();
  void RunReadline();
  void RunProgram();
  void EditAtNamePrompt(PtyProcess& process);
  void MeasureEdits(PtyProcess& process, EditLine& line, std::string_view insert_key,
                    EditFigures& figures);
  void AnswerDialog(PtyProcess& process, std::string_view printer, double* visible);
  void RunBaseline(const std::string& path, bool sets_own_modes, const std::string& title_bytes,
                   StartupFigures& figures);
  void RunBaselines(const std::string& title_bytes);
  void StartupRound();
  void RunLess();
  void TitleStartup(const std::string& binary, StartupFigures& figures);
  void RunFatal();

  Options options_;
  std::string folder_;
  Results results_;
  std::string title_text_;  // the title screen's rows as text, a line each
  std::string title_bytes_;
};

Bench::Bench(Options options) : options_(std::move(options)) {
  char folder[] = "/tmp/velquora-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw BenchFailure("cannot make a temporary folder");
  folder_ = folder;
}

// A fixed environment, so that no setting of the caller's changes a figure;
// the sanitizers' settings pass through for a sanitizer build.
std::vector<std::string> Bench::Environment() const {
  std::vector<std::string> env = {"TERM=xterm",      "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                  "HOME=" + folder_, "PS1=$ ",       "HISTFILE=/dev/null"};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

Launch Bench::Program(const std::string& printer) const {
  Launch launch{.argv = {options_.binary}, .env = Environment(), .raw = false};
  launch.env.push_back("VELQUORA_PRINTER=" + printer);
  return launch;
}

void Bench::Idle(PtyProcess& process, std::vector<double>& ticks, std::vector<double>& fine) const {
  const IdleFigure figure = MeasureIdle(process, Duration(options_.idle_seconds));
  ticks.push_back(figure.tick_ms_per_s);
  if (figure.nanos_ms_per_s >= 0) fine.push_back(figure.nanos_ms_per_s);
}

// The kernel's own echo: cat in canonical mode, the floor for echo latency,
// and a process blocked in read, the floor for CPU while waiting.
void Bench::RunKernel() {
  PtyProcess cat(Launch{.argv = {"cat"}, .env = Environment(), .raw = false}, options_.deadline);
  cat.PollUntil([&] { return SleepingIn(cat.pid(), "cat"); }, "cat to read");
  Idle(cat, results_.idle_cat, results_.fine_cat);
  EditLine line{.row = 1, .prompt = "", .text = ""};
  results_.echo_kernel.push_back(
      TypeAtEnd(cat, line, options_.chars, options_.settle).median_echo_ms);
  cat.Send("\r\x04");  // the line, then end of file
  cat.WaitExit();
}

void Bench::RunReadline() {
  PtyProcess bash(
      Launch{.argv = {"bash", "--norc", "--noprofile", "-i"}, .env = Environment(), .raw = false},
      options_.deadline);
  EditLine line{.row = WaitPrompt(bash, "$ "), .prompt = "$ ", .text = ""};
  bash.ReadQuiet(options_.settle);
  MeasureEdits(bash, line, "", results_.edits_readline);
  bash.Send(
      "\x01\x0b"
      "exit\r");  // start of line, kill to its end, exit
  bash.WaitExit();
}

// Typing at the end of the line, Backspace there, and typing at its start,
// where `insert_key` (if any) turns insert mode on first.
void Bench::MeasureEdits(PtyProcess& process, EditLine& line, std::string_view insert_key,
                         EditFigures& figures) {
  const TypingFigures typing = TypeAtEnd(process, line, options_.chars, options_.settle);
  figures.echo.push_back(typing.median_echo_ms);
  figures.end_bytes.push_back(typing.bytes_per_char);
  figures.backspace.push_back(
      Median(BackspacesAtEnd(process, line, options_.edits, options_.settle)));
  figures.insert.push_back(
      Median(InsertsAtStart(process, line, options_.edits, insert_key, options_.settle)));
}

void Bench::EditAtNamePrompt(PtyProcess& process) {
  EditLine line{.row = process.screen().CursorRow(), .prompt = "Name Number 1 ", .text = ""};
  MeasureEdits(process, line, "\x1b[2~", results_.edits);
  std::vector<double> escs;
  for (int i = 0; i < std::max(1, options_.edits / 3); ++i)
    escs.push_back(EscToErased(process, line, options_.settle));
  results_.esc.push_back(Median(escs));
  process.Send("\x15");  // Ctrl+U: erase the line for the name proper
  process.ReadUntil([&] { return process.screen().RowText(line.row) == "Name Number 1"; },
                    "the erased line");
}

// Answers one dialog pass from the name prompt on, the confirmation's Enter
// included; `visible` gets the dialog screen's visible cells before it.
void Bench::AnswerDialog(PtyProcess& process, std::string_view printer, double* visible) {
  const Duration settle = options_.settle;
  const std::pair<const char*, const char*> answers[] = {
      {"Name Number 1 ", "Ann"},
      {"Name Number 2 ", "Bob"},
      {"Date of birth, person number 1? ", "9/15/43"},
      {"Date of birth, person number 2? ", "3/1/51"},
      {"Want printer on (y/n) ? ", printer.data()},
      {"Everything ok above (y/n) ? ", "y"}};
  for (const auto& [prompt, answer] : answers) {
    TypeAnswer(process, prompt, answer, settle);
    if (visible != nullptr) *visible = process.screen().NonBlankCells();
    process.Send("\r");
  }
}

// One program run: the title, the name prompt's edits, a dialog pass with
// the report, then a second, plain pass whose bytes are counted. Its
// start-up is timed in the start-up round, beside the baselines.
void Bench::RunProgram() {
  PtyProcess program(Program(folder_ + "/printer.txt"), options_.deadline);
  program.ReadUntil(
      [&] { return program.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the title screen");
  program.ReadQuiet(options_.settle);
  results_.title_bytes.push_back(static_cast<double>(program.transcript().size()));
  results_.title_visible.push_back(program.screen().NonBlankCells());
  Idle(program, results_.idle_title, results_.fine_title);

  program.Send("x");
  WaitPrompt(program, "Name Number 1 ");
  program.ReadQuiet(options_.settle);
  Idle(program, results_.idle_prompt, results_.fine_prompt);
  EditAtNamePrompt(program);
  AnswerDialog(program, "n", nullptr);

  TypeAnswer(program, "Want more (y/n) ? ", "y", options_.settle);
  const auto before = program.bytes_read();
  program.Send("\r");
  double dialog_visible = 0;
  AnswerDialog(program, "n", &dialog_visible);
  WaitPrompt(program, "Want more (y/n) ? ");
  program.ReadQuiet(options_.settle);
  results_.pass_bytes.push_back(static_cast<double>(program.bytes_read() - before));
  results_.pass_visible.push_back(dialog_visible + program.screen().NonBlankCells());
  if (auto peak = PeakKib(program.pid()))
    results_.program.peak.push_back(static_cast<double>(*peak));

  TypeAnswer(program, "Want more (y/n) ? ", "n", options_.settle);
  program.Send("\r");
  program.WaitExit();
}

// A tiny program that writes the same bytes as the title, in one write:
// the floor for start-up. One that `sets_own_modes` finds the terminal as
// the program does; the others find it set up already.
void Bench::RunBaseline(const std::string& path, bool sets_own_modes,
                        const std::string& title_bytes, StartupFigures& figures) {
  Launch launch{.argv = {path, title_bytes}, .env = Environment(), .raw = !sets_own_modes};
  PtyProcess baseline(launch, options_.deadline);
  const auto title = baseline.ReadUntil(
      [&] { return baseline.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the baseline's title screen");
  figures.wall.push_back(Millis(title - baseline.started()));
  baseline.ReadQuiet(options_.settle);
  if (auto kib = PeakKib(baseline.pid())) figures.peak.push_back(static_cast<double>(*kib));
  if (auto nanos = CpuNanos(baseline.pid()))
    figures.cpu.push_back(static_cast<double>(*nanos) / 1e6);
  baseline.Send("x");
  baseline.WaitExit();
}

void Bench::RunBaselines(const std::string& title_bytes) {
  RunBaseline(options_.baseline, false, title_bytes, results_.c);
  RunBaseline(options_.baseline_cxx, false, title_bytes, results_.cxx);
  RunBaseline(options_.floor, true, title_bytes, results_.floor);
  RunLess();
}

// A pager started on the title's text in a file: a C program that reads its
// terminal's terminfo entry, sets up the terminal and draws a screen of
// text, as the program does before its title; timed the same way.
void Bench::RunLess() {
  const std::string path = folder_ + "/title.txt";
  if (std::FILE* file = std::fopen(path.c_str(), "w")) {
    std::fputs(title_text_.c_str(), file);
    std::fclose(file);
  } else {
    throw BenchFailure("cannot write " + path);
  }
  Launch launch{.argv = {"less", path}, .env = Environment(), .raw = false};
  launch.env.push_back("LESSHISTFILE=-");
  PtyProcess less(launch, options_.deadline);
  const auto title = less.ReadUntil(
      [&] { return less.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "less showing the title's text");
  results_.less.wall.push_back(Millis(title - less.started()));
  less.ReadQuiet(options_.settle);
  if (auto nanos = CpuNanos(less.pid()))
    results_.less.cpu.push_back(static_cast<double>(*nanos) / 1e6);
  less.Send("q");
  less.WaitExit();
}

// The program started until its title is complete; the title's bytes and
// text are kept for the baselines.
void Bench::TitleStartup(const std::string& binary, StartupFigures& figures) {
  Launch launch = Program(folder_ + "/printer.txt");
  launch.argv = {binary};
  PtyProcess program(launch, options_.deadline);
  const auto title = program.ReadUntil(
      [&] { return program.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the title screen");
  figures.wall.push_back(Millis(title - program.started()));
  program.ReadQuiet(options_.settle);
  if (auto nanos = CpuNanos(program.pid()))
    figures.cpu.push_back(static_cast<double>(*nanos) / 1e6);
  title_text_.clear();
  for (int row = 1; row < program.screen().Rows(); ++row)
    title_text_ += program.screen().RowText(row) + "\n";
  title_bytes_ = program.transcript();
}

// Each program in turn, one right after the other, so that a change in the
// machine's load touches all of them alike, and each finds the caches as
// the one before left them. (Timed at the start of its dialog run instead,
// the program came after bash, which had pushed the shared libraries out,
// and the baselines after it, which found them warm.)
void Bench::StartupRound() {
  TitleStartup(options_.binary, results_.program);
  if (!options_.other_binary.empty()) TitleStartup(options_.other_binary, results_.other);
  RunBaselines(title_bytes_);
}

void Bench::RunStartups() {
  for (int run = 1; run <= options_.runs; ++run)
    StartupRound();
}

std::string Spread(const std::vector<double>& values) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double share) {
    return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1))];
  };
  char text[96];
  std::snprintf(text, sizeof text, "%7.3f %7.3f %7.3f %7.3f", Median(values), at(0.1), at(0.9),
                sorted.front());
  return text;
}

void Bench::PrintStartups() const {
  const Results& r = results_;
  // One table of the clock's figures, one of the CPU's, each program's
  // median beside less and beside the floor.
  const auto table = [&](const char* title, std::vector<double> StartupFigures::*figure) {
    std::printf("\n%s, ms, %d alternating runs\n", title, options_.runs);
    std::printf("%-44s %7s %7s %7s %7s %7s %7s\n", "program", "median", "p10", "p90", "min",
                "/ less", "/ floor");
    const double less = Median(r.less.*figure);
    const double floor = Median(r.floor.*figure);
    const auto row = [&](const std::string& name, const StartupFigures& figures) {
      const std::vector<double>& values = figures.*figure;
      if (values.empty() || less <= 0 || floor <= 0) return;
      std::printf("%-44s %s %7.3f %7.3f\n", name.c_str(), Spread(values).c_str(),
                  Median(values) / less, Median(values) / floor);
    };
    row("velquora", r.program);
    row("velquora, --other", r.other);
    row("less, the title's text from a file", r.less);
    row("tiny C program, the title's bytes", r.c);
    row("tiny C++ program, the title's bytes", r.cxx);
    row("floor: C++ runtime, terminfo entry, raw mode", r.floor);
  };
  std::printf("velquora: %s\n", options_.binary.c_str());
  if (!options_.other_binary.empty()) std::printf("--other: %s\n", options_.other_binary.c_str());
  table("start-up until the title is complete, wall clock", &StartupFigures::wall);
  table("CPU time until the title (the scheduler's)", &StartupFigures::cpu);
  std::printf("all figures measured\n");
}

// A printer in a folder that does not exist: the fatal report's key wait.
void Bench::RunFatal() {
  PtyProcess program(Program(folder_ + "/missing/printer.txt"), options_.deadline);
  program.ReadUntil(
      [&] { return program.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the title screen");
  program.Send("x");
  AnswerDialog(program, "y", nullptr);
  program.ReadUntil([&] { return program.screen().Contains("Hit any key to return to system"); },
                    "the fatal report");
  // Keys in the short pause before the key wait are thrown away: measure
  // the wait itself.
  program.ReadFor(std::chrono::milliseconds(500));
  Idle(program, results_.idle_fatal, results_.fine_fatal);
  program.Send("x");
  program.WaitExit();
}

void Bench::Run() {
  for (int run = 1; run <= options_.runs; ++run) {
    std::fprintf(stderr, "run %d of %d\n", run, options_.runs);
    RunKernel();
    RunReadline();
    RunProgram();
    StartupRound();
    RunFatal();
  }
}

// One row of the table: a figure, what it is compared with, and the goal.
struct Row {
  std::string measure;
  double figure = 0;
  std::optional<double> baseline;
  std::string compared_with;
  std::string goal;
  std::optional<bool> met;
};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value >= 100 ? "%.0f" : value >= 10 ? "%.1f" : "%.3f", value);
  return text;
}

void PrintRow(const Row& row) {
  std::string ratio = "-";
  if (row.baseline && *row.baseline > 0) ratio = Number(row.figure / *row.baseline);
  const std::string baseline = row.baseline ? Number(*row.baseline) : "-";
  const char* met = !row.met ? "-" : *row.met ? "yes" : "NO";
  std::printf("%-44s %9s %9s  %-30s %7s  %-20s %s\n", row.measure.c_str(),
              Number(row.figure).c_str(), baseline.c_str(), row.compared_with.c_str(),
              ratio.c_str(), row.goal.c_str(), met);
}

std::vector<Row> IdleRows(const Results& r) {
  const auto idle = [&](const char* wait, const std::vector<double>& ticks,
                        const std::vector<double>& fine) {
    // Ticks are coarse (one in a wait of 2 s is 5 ms/s): the goal is met
    // only if the scheduler's nanoseconds agree, where the kernel has them.
    const bool met = Median(ticks) < 0.1 && (fine.empty() || Median(fine) < 0.1);
    return Row{std::string("idle CPU, ") + wait + " (ms/s)",
               Median(ticks),
               Median(r.idle_cat),
               "cat blocked in read (floor 0)",
               "< 0.1 ms/s",
               met};
  };
  return {idle("title key wait", r.idle_title, r.fine_title),
          idle("name prompt", r.idle_prompt, r.fine_prompt),
          idle("fatal report key wait", r.idle_fatal, r.fine_fatal)};
}

std::vector<Row> EditRows(const Results& r) {
  const EditFigures& ours = r.edits;
  const EditFigures& readline = r.edits_readline;
  const double echo = Median(ours.echo);
  const double end_bytes = Median(ours.end_bytes);
  return {
      {"echo latency at a name prompt (ms)", echo, Median(r.echo_kernel),
       "kernel echo, cat (floor)", "<= 1.5 x kernel", echo <= 1.5 * Median(r.echo_kernel)},
      {"echo latency at a name prompt (ms)", echo, Median(readline.echo), "bash readline",
       "<= 1.0 x readline", echo <= Median(readline.echo)},
      {"bytes per character typed at line end", end_bytes, Median(readline.end_bytes),
       "readline (floor 1)", "<= 1.2", end_bytes <= 1.2},
      {"bytes per Backspace, end of 50-char line", Median(ours.backspace),
       Median(readline.backspace), "readline", "-", std::nullopt},
      {"bytes per char inserted at start of 50", Median(ours.insert), Median(readline.insert),
       "readline (floor 51, the tail)", "-", std::nullopt},
  };
}

std::vector<Row> ScreenRows(const Results& r) {
  const double startup = Median(r.program.wall);
  const double cpu = Median(r.program.cpu);
  const double peak = Median(r.program.peak);
  const double esc = Median(r.esc);
  // The floor is what any program under the same constraints needs, so the
  // goal is set by it; less and the tiny programs show where it stands.
  const double floor = Median(r.floor.wall);
  std::vector<Row> rows = {
      {"bytes for the title screen", Median(r.title_bytes), Median(r.title_visible),
       "visible characters on it", "-", std::nullopt},
      {"bytes for a dialog pass and report", Median(r.pass_bytes), Median(r.pass_visible),
       "visible characters on them", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, Median(r.c.wall),
       "tiny C program, same bytes", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, Median(r.cxx.wall),
       "tiny C++ program, same bytes", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, Median(r.less.wall),
       "less, the title's text from a file", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, floor, "floor: libraries, entry, raw",
       "<= 1.05 x floor", startup <= 1.05 * floor},
      {"CPU until the title (ms)", cpu, Median(r.floor.cpu), "floor: libraries, entry, raw", "-",
       std::nullopt},
      {"peak memory at the report, VmHWM (KiB)", peak, Median(r.c.peak), "tiny C program (VmHWM)",
       "<= 4096 KiB", peak <= 4096},
      {"peak memory at the report, VmHWM (KiB)", peak, Median(r.cxx.peak),
       "tiny C++ program (VmHWM)", "-", std::nullopt},
      {"peak memory at the report, VmHWM (KiB)", peak, Median(r.floor.peak),
       "floor at its title (VmHWM)", "-", std::nullopt},
      {"lone Esc until the line is erased (ms)", esc, 50.0, "the 50 ms rule (floor)", "<= 60 ms",
       esc <= 60},
  };
  if (!r.other.wall.empty()) {
    rows.insert(rows.begin() + 7, Row{"start-up, the --other build (ms)", Median(r.other.wall),
                                      floor, "floor: libraries, entry, raw", "-", std::nullopt});
  }
  return rows;
}

std::string FineFigures(const char* name, const std::vector<double>& fine) {
  if (fine.empty()) return "";
  return std::string(" ") + name + " " + Number(Median(fine));
}

void Bench::PrintTable() const {
  const Results& r = results_;
  std::printf("\nvelquora benchmark: %s\n", options_.binary.c_str());
  std::printf("medians of %d run(s); idle figures over %.1f s waits; clock ticks %ld/s\n\n",
              options_.runs, options_.idle_seconds, sysconf(_SC_CLK_TCK));
  std::printf("%-44s %9s %9s  %-30s %7s  %-20s %s\n", "measure", "velquora", "baseline",
              "baseline is", "ratio", "goal", "met");
  for (const auto& rows : {IdleRows(r), EditRows(r), ScreenRows(r)}) {
    for (const Row& row : rows)
      PrintRow(row);
  }
  std::printf("\nidle CPU from the scheduler's nanoseconds (ms/s):%s%s%s%s\n",
              FineFigures("title", r.fine_title).c_str(),
              FineFigures("prompt", r.fine_prompt).c_str(),
              FineFigures("fatal", r.fine_fatal).c_str(), FineFigures("cat", r.fine_cat).c_str());
  std::printf("all figures measured\n");
}

void Usage() {
  std::fprintf(stderr,
               "usage: velquora_bench [--quick] [--runs N] [--idle SECONDS] [--binary PATH]"
               " [--baseline PATH] [--baseline-cxx PATH] [--floor PATH]"
               " [--startup-only] [--other PATH]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--quick") {
      options.runs = 1, options.idle_seconds = 0.2, options.edits = 3;
      options.settle = std::chrono::milliseconds(5);
    } else if (arg == "--runs" && has_value) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--idle" && has_value) {
      options.idle_seconds = std::max(0.05, std::atof(argv[++i]));
    } else if (arg == "--binary" && has_value) {
      options.binary = argv[++i];
    } else if (arg == "--baseline" && has_value) {
      options.baseline = argv[++i];
    } else if (arg == "--baseline-cxx" && has_value) {
      options.baseline_cxx = argv[++i];
    } else if (arg == "--floor" && has_value) {
      options.floor = argv[++i];
    } else if (arg == "--startup-only") {
      options.startup_only = true;
    } else if (arg == "--other" && has_value) {
      options.other_binary = argv[++i];
    } else {
      Usage();
    }
  }
  return options;
}

}  // namespace
}  // namespace velquora::bench

int main(int argc, char** argv) {
  using namespace velquora::bench;
  try {
    const Options options = ParseOptions(argc, argv);
    Bench bench(options);
    if (options.startup_only) {
      bench.RunStartups();
      bench.PrintStartups();
    } else {
      bench.Run();
      bench.PrintTable();
    }
  } catch (const BenchFailure& failure) {
    std::fprintf(stderr, "velquora_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
