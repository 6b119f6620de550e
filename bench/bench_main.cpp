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

struct Results {
  std::vector<double> idle_title, idle_prompt, idle_fatal, idle_cat;
  std::vector<double> fine_title, fine_prompt, fine_fatal, fine_cat;
  std::vector<double> echo_kernel;
  EditFigures edits, edits_readline;  // the program's, and bash's readline
  std::vector<double> title_bytes, title_visible, pass_bytes, pass_visible;
  std::vector<double> startup, startup_baseline, startup_baseline_cxx, startup_less;
  std::vector<double> startup_other;
  // CPU time (the scheduler's) of each until its title: what the machine's
  // load changes far less than the time on the clock.
  std::vector<double> cpu, cpu_other, cpu_baseline, cpu_baseline_cxx, cpu_less;
  std::vector<double> peak, peak_baseline, peak_baseline_cxx, esc;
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
  std::string RunProgram();
  void EditAtNamePrompt(PtyProcess& process);
  void MeasureEdits(PtyProcess& process, EditLine& line, std::string_view insert_key,
                    EditFigures& figures);
  void AnswerDialog(PtyProcess& process, std::string_view printer, double* visible);
  void RunBaseline(const std::string& path, const std::string& title_bytes,
                   std::vector<double>& startup, std::vector<double>& peak,
                   std::vector<double>* cpu = nullptr);
  void RunLess();
  double TitleStartup(const std::string& binary, std::vector<double>& cpu);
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

// One program run: start-up, the title, the name prompt's edits, a dialog
// pass with the report, then a second, plain pass whose bytes are counted.
// Returns the title's bytes for the baseline to write.
std::string Bench::RunProgram() {
  PtyProcess program(Program(folder_ + "/printer.txt"), options_.deadline);
  const auto title = program.ReadUntil(
      [&] { return program.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the title screen");
  results_.startup.push_back(Millis(title - program.started()));
  program.ReadQuiet(options_.settle);
  const std::string title_bytes = program.transcript();
  title_text_.clear();
  for (int row = 1; row < program.screen().Rows(); ++row)
    title_text_ += program.screen().RowText(row) + "\n";
  results_.title_bytes.push_back(static_cast<double>(title_bytes.size()));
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
  if (auto peak = PeakKib(program.pid())) results_.peak.push_back(static_cast<double>(*peak));

  TypeAnswer(program, "Want more (y/n) ? ", "n", options_.settle);
  program.Send("\r");
  program.WaitExit();
  return title_bytes;
}

// The floor for any program's start-up: exec, one write of the same bytes.
void Bench::RunBaseline(const std::string& path, const std::string& title_bytes,
                        std::vector<double>& startup, std::vector<double>& peak,
                        std::vector<double>* cpu) {
  Launch launch{.argv = {path, title_bytes}, .env = Environment(), .raw = true};
  PtyProcess baseline(launch, options_.deadline);
  const auto title = baseline.ReadUntil(
      [&] { return baseline.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the baseline's title screen");
  startup.push_back(Millis(title - baseline.started()));
  baseline.ReadQuiet(options_.settle);
  if (auto kib = PeakKib(baseline.pid())) peak.push_back(static_cast<double>(*kib));
  if (auto nanos = CpuNanos(baseline.pid()); nanos && cpu) {
    cpu->push_back(static_cast<double>(*nanos) / 1e6);
  }
  baseline.Send("x");
  baseline.WaitExit();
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
  results_.startup_less.push_back(Millis(title - less.started()));
  less.ReadQuiet(options_.settle);
  if (auto nanos = CpuNanos(less.pid()))
    results_.cpu_less.push_back(static_cast<double>(*nanos) / 1e6);
  less.Send("q");
  less.WaitExit();
}

// The program started until its title is complete; the title's bytes and
// text are kept for the baselines.
double Bench::TitleStartup(const std::string& binary, std::vector<double>& cpu) {
  Launch launch = Program(folder_ + "/printer.txt");
  launch.argv = {binary};
  PtyProcess program(launch, options_.deadline);
  const auto title = program.ReadUntil(
      [&] { return program.screen().RowText(23).find(kTitleKeyPrompt) != std::string::npos; },
      "the title screen");
  const double millis = Millis(title - program.started());
  program.ReadQuiet(options_.settle);
  if (auto nanos = CpuNanos(program.pid())) cpu.push_back(static_cast<double>(*nanos) / 1e6);
  title_text_.clear();
  for (int row = 1; row < program.screen().Rows(); ++row)
    title_text_ += program.screen().RowText(row) + "\n";
  title_bytes_ = program.transcript();
  return millis;
}

// Each program in turn, so that a change in the machine's load touches all
// of them alike.
void Bench::RunStartups() {
  for (int run = 1; run <= options_.runs; ++run) {
    results_.startup.push_back(TitleStartup(options_.binary, results_.cpu));
    if (!options_.other_binary.empty()) {
      results_.startup_other.push_back(TitleStartup(options_.other_binary, results_.cpu_other));
    }
    RunBaseline(options_.baseline, title_bytes_, results_.startup_baseline, results_.peak_baseline,
                &results_.cpu_baseline);
    RunBaseline(options_.baseline_cxx, title_bytes_, results_.startup_baseline_cxx,
                results_.peak_baseline_cxx, &results_.cpu_baseline_cxx);
    RunLess();
  }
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
  const auto table = [&](const char* title, const std::vector<double>& velquora,
                         const std::vector<double>& other, const std::vector<double>& less,
                         const std::vector<double>& c, const std::vector<double>& cxx) {
    std::printf("\n%s, ms, %d alternating runs\n", title, options_.runs);
    std::printf("%-40s %7s %7s %7s %7s %7s\n", "program", "median", "p10", "p90", "min", "/ less");
    const auto row = [&](const std::string& name, const std::vector<double>& values) {
      if (values.empty() || less.empty()) return;
      std::printf("%-40s %s %7.3f\n", name.c_str(), Spread(values).c_str(),
                  Median(values) / Median(less));
    };
    row("velquora", velquora);
    row("velquora, --other", other);
    row("less, the title's text from a file", less);
    row("tiny C program, the title's bytes", c);
    row("tiny C++ program, the title's bytes", cxx);
  };
  std::printf("velquora: %s\n", options_.binary.c_str());
  if (!options_.other_binary.empty()) std::printf("--other: %s\n", options_.other_binary.c_str());
  table("start-up until the title is complete, wall clock", r.startup, r.startup_other,
        r.startup_less, r.startup_baseline, r.startup_baseline_cxx);
  table("CPU time until the title (the scheduler's)", r.cpu, r.cpu_other, r.cpu_less,
        r.cpu_baseline, r.cpu_baseline_cxx);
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
    const std::string title_bytes = RunProgram();
    RunBaseline(options_.baseline, title_bytes, results_.startup_baseline, results_.peak_baseline);
    RunBaseline(options_.baseline_cxx, title_bytes, results_.startup_baseline_cxx,
                results_.peak_baseline_cxx);
    RunLess();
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
  const double startup = Median(r.startup);
  const double peak = Median(r.peak);
  const double esc = Median(r.esc);
  return {
      {"bytes for the title screen", Median(r.title_bytes), Median(r.title_visible),
       "visible characters on it", "-", std::nullopt},
      {"bytes for a dialog pass and report", Median(r.pass_bytes), Median(r.pass_visible),
       "visible characters on them", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, Median(r.startup_baseline),
       "tiny C program, same bytes", "-", std::nullopt},
      {"start-up until the title is complete (ms)", startup, Median(r.startup_baseline_cxx),
       "tiny C++ program, same bytes", "<= 1.2 x baseline",
       startup <= 1.2 * Median(r.startup_baseline_cxx)},
      {"start-up until the title is complete (ms)", startup, Median(r.startup_less),
       "less, the title's text from a file", "<= 1.0 x less", startup <= Median(r.startup_less)},
      {"peak memory at the report, VmHWM (KiB)", peak, Median(r.peak_baseline),
       "tiny C program (VmHWM)", "<= 4096 KiB", peak <= 4096},
      {"peak memory at the report, VmHWM (KiB)", peak, Median(r.peak_baseline_cxx),
       "tiny C++ program (VmHWM)", "-", std::nullopt},
      {"lone Esc until the line is erased (ms)", esc, 50.0, "the 50 ms rule (floor)", "<= 60 ms",
       esc <= 60},
  };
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
               " [--baseline PATH] [--baseline-cxx PATH] [--startup-only [--other PATH]]\n");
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
