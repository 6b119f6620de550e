// velquora_batch_bench: the CPU time of `velquora compare --batch` (TSV, CSV
// and JSON) on generated pairs (one million by default) against the limit, a
// plain single-threaded C program of the same computation, on one core
// (taskset) and with every core, in alternating runs; the wall time of the
// tab-separated batch on 1, 2, 4, 8 and every core, against one core's;
// `velquora chart` over 100000 days, as text, SVG and HTML, against writing
// its bytes; and once, the same batch written plainly in Python 3. --before
// PATH measures an earlier velquora beside this one in the same run, and
// says whether it writes the same bytes. The limit's outputs must agree with
// velquora's byte for byte before anything is timed. It never fails on a
// figure, only when it cannot run the programs or the outputs differ;
// without python3 it says so and leaves that baseline out.
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using velquora::bench::TimeRun;
using velquora::bench::Timing;

struct Options {
  std::string binary = VELQUORA_BINARY;
  std::string limit = VELQUORA_BATCH_LIMIT;
  std::string baseline = VELQUORA_BATCH_BASELINE;
  std::string python = "python3";
  std::string before;  // an earlier velquora, measured beside this one
  long pairs = 1000000;
  int runs = 5;
  int chart_days = 100000;
};

// A CSV field as RFC 4180 writes it: in double quotes, each quote doubled,
// where it holds a comma or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Pairs of every kind the dialog takes: names with letters outside ASCII,
// a comma or quotes, dates in five forms (both separators, blanks, leading
// zeros, two- and four-digit years) from 1753 to 2100, and one date it
// refuses in every 2000 lines. Real dates only, which the Python calendar
// insists on. The same pairs go to `tsv_path` divided by tabs and to
// `csv_path` as CSV records.
void GeneratePairs(const std::string& tsv_path, const std::string& csv_path, long count) {
  static const char* kNames[] = {"Ann",
                                 "Bob",
                                 "Zo\xc3\xab",
                                 "Jos\xc3\xa9",
                                 "Li",
                                 "Mar\xc3\xad"
                                 "a Fern\xc3\xa1"
                                 "ndez",
                                 "O'Neil",
                                 "Christopher",
                                 "Doe, Jo",
                                 "Al \"Bud\" Ray"};
  std::mt19937 random(20260615);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  auto date = [&] {
    const int year = pick(1753, 2100), month = pick(1, 12), day = pick(1, 28);
    const bool short_year = year >= 1900 && year <= 1999;
    const std::string y = std::to_string(short_year && pick(0, 1) == 0 ? year - 1900 : year);
    switch (pick(0, 4)) {
      case 0: return std::to_string(month) + "/" + std::to_string(day) + "/" + y;
      case 1: return two(month) + "-" + two(day) + "-" + y;
      case 2: return " " + std::to_string(month) + " / " + std::to_string(day) + " / " + y;
      case 3: return two(month) + "/" + two(day) + "/" + std::to_string(year);
      default: return std::to_string(month) + "-" + std::to_string(day) + "/ " + y;
    }
  };
  constexpr int kLastName = static_cast<int>(std::size(kNames)) - 1;
  std::ofstream tsv(tsv_path, std::ios::binary), csv(csv_path, std::ios::binary);
  for (long k = 0; k < count; ++k) {
    const std::string name1 = kNames[pick(0, kLastName)];
    const std::string date1 =
        k % 2000 == 1999 ? "13/1/" + std::to_string(pick(1753, 2100)) : date();
    const std::string name2 = kNames[pick(0, kLastName)];
    const std::string date2 = date();
    tsv << name1 << '\t' << date1 << '\t' << name2 << '\t' << date2 << '\n';
    csv << CsvField(name1) << ',' << date1 << ',' << CsvField(name2) << ',' << date2 << '\n';
  }
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool Found(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One program's CPU and wall times over the alternating runs.
struct Series {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> cpu, wall;
  long peak_kib = 0;
};

std::string Spread(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(values), *low, *high);
  return text;
}

void PrintRatioRow(const std::string& measure, const std::vector<double>& seconds,
                   const std::vector<double>& floor, std::optional<double> goal) {
  const double ratio = Median(seconds) / Median(floor);
  char goal_text[32] = "-";
  if (goal) std::snprintf(goal_text, sizeof goal_text, "<= %.1f x", *goal);
  std::printf("%-44s %-28s %-28s %7.2f  %-10s %s\n", measure.c_str(), Spread(seconds).c_str(),
              Spread(floor).c_str(), ratio, goal_text,
              !goal            ? "-"
              : ratio <= *goal ? "yes"
                               : "NO");
}

// Runs each series once per round, in turn, `runs` rounds: a slow spell of
// the machine falls on all of them alike.
void Alternate(const std::vector<Series*>& all, const std::string& input, const std::string& out,
               int runs) {
  for (int run = 0; run < runs; ++run) {
    for (Series* series : all) {
      const Timing timing = TimeRun(series->argv, input, out);
      if (timing.status != 0 && timing.status != 1) {
        throw std::runtime_error(series->name + " failed, status " + std::to_string(timing.status));
      }
      series->cpu.push_back(timing.cpu_seconds);
      series->wall.push_back(timing.seconds);
      series->peak_kib = std::max(series->peak_kib, timing.peak_kib);
    }
  }
}

// Both outputs of the two commands on the same input, byte for byte.
bool SameOutputs(const std::vector<std::string>& a, const std::vector<std::string>& b,
                 const std::string& input, const std::string& folder) {
  TimeRun(a, input, folder + "/a.out", folder + "/a.err");
  TimeRun(b, input, folder + "/b.out", folder + "/b.err");
  return SameFiles(folder + "/a.out", folder + "/b.out") &&
         SameFiles(folder + "/a.err", folder + "/b.err");
}

// The processors this process may run on, in order.
std::vector<int> UsableProcessors() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) processors.push_back(cpu);
  }
  return processors;
}

// The command on the first `count` of the usable processors, by taskset.
std::vector<std::string> OnProcessors(std::vector<std::string> argv, std::size_t count) {
  const std::vector<int> processors = UsableProcessors();
  std::string list;
  for (std::size_t k = 0; k < count && k < processors.size(); ++k)
    list += (k > 0 ? "," : "") + std::to_string(processors[k]);
  if (list.empty()) return argv;
  argv.insert(argv.begin(), {"taskset", "-c", list});
  return argv;
}

// What the timed runs write to: the figures are the programs' own work, not
// the file system's. Where it is not the null device (some program replaced
// it with a file), the figures are said to include writing a file.
constexpr const char* kTimedOutput = "/dev/null";

void WarnUnlessNullDevice() {
  struct stat status {};
  if (stat(kTimedOutput, &status) == 0 && S_ISCHR(status.st_mode)) return;
  std::printf("WARNING: %s is not the null device: every timed run writes a file\n", kTimedOutput);
}

// One output format of the batch: its option and its input.
struct BatchForm {
  std::string label;
  std::string option;  // none for tab-separated
  std::string input;
};

// Series for velquora, the limit and, when given, the earlier velquora, of
// one form, each command changed by `place` (pinned, or as it is).
struct Contenders {
  Series after, floor, before;
  std::vector<Series*> all;
};

Contenders MakeContenders(
    const Options& options, const BatchForm& form,
    const std::function<std::vector<std::string>(std::vector<std::string>)>& place) {
  std::vector<std::string> velquora = {options.binary, "compare", "--batch"};
  std::vector<std::string> limit = {options.limit};
  if (!form.option.empty()) velquora.push_back(form.option), limit.push_back(form.option);
  std::vector<std::string> before = velquora;
  before[0] = options.before;
  Contenders contenders{{"velquora", place(velquora), {}, {}, 0},
                        {"limit", place(limit), {}, {}, 0},
                        {"velquora before", place(before), {}, {}, 0},
                        {}};
  return contenders;
}

// Pointers made once the contenders stand where they will stay.
void Gather(Contenders& contenders, bool with_before) {
  contenders.all = {&contenders.after, &contenders.floor};
  if (with_before) contenders.all.push_back(&contenders.before);
}

// Each form on one core and on every core, against the limit.
void MeasureForm(const Options& options, const BatchForm& form, const std::string& folder,
                 bool taskset) {
  const bool with_before = !options.before.empty();
  Contenders plain = MakeContenders(options, form, [](auto argv) { return argv; });
  Gather(plain, with_before);
  const bool agree = SameOutputs(plain.after.argv, plain.floor.argv, form.input, folder);
  std::printf("\nthe limit's output %s velquora's byte for byte (%s, standard output and error)\n",
              agree ? "agrees with" : "DIFFERS from", form.label.c_str());
  if (!agree) throw std::runtime_error("the limit program does not write what velquora writes");
  if (with_before) {
    std::printf("the earlier velquora's output %s this one's byte for byte (%s)\n",
                SameOutputs(plain.before.argv, plain.after.argv, form.input, folder)
                    ? "agrees with"
                    : "DIFFERS from",
                form.label.c_str());
  }
  std::printf("%-44s %-28s %-28s %7s  %-10s %s\n", "measure", "program", "limit", "ratio", "goal",
              "met");
  Contenders pinned = MakeContenders(options, form, [taskset](auto argv) {
    return taskset ? OnProcessors(std::move(argv), 1) : argv;
  });
  Gather(pinned, with_before);
  std::fprintf(stderr, "%s on one core\n", form.label.c_str());
  Alternate(pinned.all, form.input, kTimedOutput, options.runs);
  const std::string core = taskset ? ", one core, CPU" : ", taskset missing: not pinned, CPU";
  if (with_before)
    PrintRatioRow(form.label + ", before" + core, pinned.before.cpu, pinned.floor.cpu, 1.5);
  PrintRatioRow(form.label + core, pinned.after.cpu, pinned.floor.cpu, 1.5);

  // Every core the process may use: the CPU all threads spent, and the
  // wall time, against the single-threaded limit.
  std::fprintf(stderr, "%s on all cores\n", form.label.c_str());
  Alternate(plain.all, form.input, kTimedOutput, options.runs);
  for (const Series* series : {&plain.before, &plain.after}) {
    if (series == &plain.before && !with_before) continue;
    const std::string label = form.label + (series == &plain.before ? ", before" : "");
    PrintRatioRow(label + ", all cores, CPU", series->cpu, plain.floor.cpu, std::nullopt);
    PrintRatioRow(label + ", all cores, wall", series->wall, plain.floor.wall, std::nullopt);
    std::printf("%-44s %12.0f pairs/s, peak %ld KiB\n", (label + ", all cores").c_str(),
                static_cast<double>(options.pairs) / Median(series->wall), series->peak_kib);
  }
}

// The tab-separated batch on 1, 2, 4, 8 and every usable core: its wall
// time against its own on one core.
void MeasureScaling(const Options& options, const BatchForm& form) {
  const std::size_t usable = UsableProcessors().size();
  std::vector<std::size_t> counts;
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}})
    if (count < usable) counts.push_back(count);
  counts.push_back(usable);
  // The speed-up each count of cores should reach at least.
  const std::map<std::size_t, double> goals = {{4, 3.5}, {8, 6.0}, {15, 10.0}};
  const bool with_before = !options.before.empty();
  std::vector<Contenders> rows;
  rows.reserve(counts.size());
  for (const std::size_t count : counts) {
    rows.push_back(MakeContenders(
        options, form, [count](auto argv) { return OnProcessors(std::move(argv), count); }));
  }
  std::vector<Series*> all;
  for (Contenders& row : rows) {
    all.push_back(&row.after);
    if (with_before) all.push_back(&row.before);
  }
  std::fprintf(stderr, "%s on 1 to %zu cores\n", form.label.c_str(), usable);
  Alternate(all, form.input, kTimedOutput, options.runs);
  std::printf("\n%s on the first N usable cores (taskset): wall seconds, median (min-max)\n",
              form.label.c_str());
  std::printf("%-44s %-28s %14s %9s  %-10s %s\n", "measure", "program", "pairs/s", "speed-up",
              "goal", "met");
  for (const bool earlier : {true, false}) {
    if (earlier && !with_before) continue;
    const Series& one = earlier ? rows.front().before : rows.front().after;
    for (std::size_t k = 0; k < counts.size(); ++k) {
      const Series& series = earlier ? rows[k].before : rows[k].after;
      const double speed_up = Median(one.wall) / Median(series.wall);
      const auto goal = goals.find(counts[k]);
      char goal_text[32] = "-";
      if (goal != goals.end())
        std::snprintf(goal_text, sizeof goal_text, ">= %.1f x", goal->second);
      const std::string measure = form.label + (earlier ? ", before, " : ", ") +
                                  std::to_string(counts[k]) + (counts[k] == 1 ? " core" : " cores");
      std::printf("%-44s %-28s %14.0f %8.2fx  %-10s %s\n", measure.c_str(),
                  Spread(series.wall).c_str(),
                  static_cast<double>(options.pairs) / Median(series.wall), speed_up, goal_text,
                  goal == goals.end()        ? "-"
                  : speed_up >= goal->second ? "yes"
                                             : "NO");
    }
  }
}

void MeasureBatch(const Options& options, const std::string& folder) {
  const std::string tsv = folder + "/pairs.tsv", csv = folder + "/pairs.csv";
  std::fprintf(stderr, "generating %ld pairs\n", options.pairs);
  GeneratePairs(tsv, csv, options.pairs);
  const bool taskset = Found("taskset");
  std::printf("\nvelquora batch benchmark: %s\n", options.binary.c_str());
  if (!options.before.empty()) std::printf("before: %s\n", options.before.c_str());
  std::printf(
      "%ld generated pairs (dates in five forms, one refused in 2000), output to %s; CPU "
      "seconds, median (min-max) of %d alternating runs\n",
      options.pairs, kTimedOutput, options.runs);
  WarnUnlessNullDevice();
  const BatchForm forms[] = {{"--batch (TSV)", "", tsv},
                             {"--batch --csv", "--csv", csv},
                             {"--batch --json", "--json", tsv}};
  for (const BatchForm& form : forms)
    MeasureForm(options, form, folder, taskset);
  if (taskset) MeasureScaling(options, forms[0]);
  WarnUnlessNullDevice();
}

// The chart of two people over `chart_days` days, as text or in another
// `form` (--svg, --html), against writing its very bytes from memory.
void MeasureChart(const Options& options, const std::string& folder, const std::string& form) {
  const std::string bytes = folder + "/chart.txt";
  std::vector<std::string> chart = {
      options.binary, "chart",  "A",        "1/1/1970", "B",
      "2/2/1980",     "--from", "1/1/2000", "--days",   std::to_string(options.chart_days)};
  if (!form.empty()) chart.push_back(form);
  if (TimeRun(chart, "/dev/null", bytes).status != 0) throw std::runtime_error("chart failed");
  std::printf("\nchart %s--days %d: %ld bytes; wall seconds, median (min-max) of %d runs\n",
              form.empty() ? "" : (form + " ").c_str(), options.chart_days,
              static_cast<long>(std::filesystem::file_size(bytes)), options.runs);
  std::printf("%-44s %-28s %-28s %7s  %-10s %s\n", "measure", "program", "writing the bytes",
              "ratio", "goal", "met");
  Series velquora{"chart", chart, {}, {}, 0};
  Series writing{"write", {options.limit, "--write", bytes}, {}, {}, 0};
  Series before{"chart before", chart, {}, {}, 0};
  std::vector<Series*> all = {&velquora, &writing};
  if (!options.before.empty()) {
    before.argv[0] = options.before;
    all.push_back(&before);
  }
  Alternate(all, "/dev/null", folder + "/chart.out", options.runs);
  const std::string label = form.empty() ? "chart" : "chart " + form;
  if (!options.before.empty()) PrintRatioRow(label + ", before", before.wall, writing.wall, 3.0);
  PrintRatioRow(label, velquora.wall, writing.wall, 3.0);
  std::printf("%-44s %ld KiB\n", (label + ", peak memory").c_str(), velquora.peak_kib);
}

// The plain Python program of the same computation, once: the figure that
// shows what the compiled program gains.
void MeasurePython(const Options& options, const std::string& folder) {
  if (!Found(options.python)) {
    std::printf("\n%s not found: the Python baseline is skipped\n", options.python.c_str());
    return;
  }
  const std::string input = folder + "/pairs.tsv";
  std::fprintf(stderr, "the Python baseline\n");
  const Timing python = TimeRun({options.python, options.baseline}, input, folder + "/python.tsv");
  if (python.status != 0) throw std::runtime_error("the Python baseline failed");
  const Timing velquora = TimeRun({options.binary, "compare", "--batch"}, input, folder + "/v.tsv");
  const double pairs = static_cast<double>(options.pairs);
  std::printf("\ncompare --batch, pairs per second %12.0f, Python 3 %12.0f (%.1f x)\n",
              pairs / velquora.seconds, pairs / python.seconds, python.seconds / velquora.seconds);
  std::printf(
      "the Python baseline's output %s velquora's byte for byte\n",
      SameFiles(folder + "/v.tsv", folder + "/python.tsv") ? "agrees with" : "DIFFERS from");
}

// Each option with what it sets; --quick takes no value.
Options ParseOptions(int argc, char** argv) {
  Options options;
  const std::vector<velquora::bench::OptionSetter> setters = {
      {"--pairs", [&](const char* v) { options.pairs = std::max(1L, std::atol(v)); }},
      {"--runs", [&](const char* v) { options.runs = std::max(1, std::atoi(v)); }},
      {"--days", [&](const char* v) { options.chart_days = std::clamp(std::atoi(v), 1, 100000); }},
      {"--binary", [&](const char* v) { options.binary = v; }},
      {"--before", [&](const char* v) { options.before = v; }},
      {"--limit", [&](const char* v) { options.limit = v; }},
      {"--python", [&](const char* v) { options.python = v; }},
  };
  velquora::bench::ReadBenchOptions(
      argc, argv, setters,
      [&] { options.pairs = 20000, options.runs = 1, options.chart_days = 2000; },
      "velquora_batch_bench [--quick] [--pairs N] [--runs N] [--days N] [--binary PATH] "
      "[--before PATH] [--limit PATH] [--python PATH]");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  return velquora::bench::MeasureInFolder("velquora-batch-bench", [&](const std::string& folder) {
    MeasureBatch(options, folder);
    for (const std::string form : {"", "--svg", "--html"})
      MeasureChart(options, folder, form);
    MeasurePython(options, folder);
  });
}
