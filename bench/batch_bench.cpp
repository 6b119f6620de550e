// velquora_batch_bench: the CPU time of `velquora compare --batch` (TSV and
// JSON) on generated pairs (one million by default) against the limit, a
// plain single-threaded C program of the same computation, on one core
// (taskset) and with every core, in alternating runs; `velquora chart` over
// 100000 days against writing its bytes; and once, the same batch written
// plainly in Python 3. --before PATH measures an earlier velquora beside
// this one in the same run. The limit's outputs must agree with velquora's
// byte for byte before anything is timed. It never fails on a figure, only
// when it cannot run the programs or the outputs differ; without python3 it
// says so and leaves that baseline out.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Pairs of every kind the dialog takes: names with letters outside ASCII,
// dates in five forms (both separators, blanks, leading zeros, two- and
// four-digit years) from 1753 to 2100, and one date it refuses in every 2000
// lines. Real dates only, which the Python calendar insists on.
void GeneratePairs(const std::string& path, long count) {
  static const char* kNames[] = {"Ann",
                                 "Bob",
                                 "Zo\xc3\xab",
                                 "Jos\xc3\xa9",
                                 "Li",
                                 "Mar\xc3\xad"
                                 "a Fern\xc3\xa1"
                                 "ndez",
                                 "O'Neil",
                                 "Christopher"};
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
  std::ofstream out(path, std::ios::binary);
  for (long k = 0; k < count; ++k) {
    const std::string first =
        k % 2000 == 1999 ? "13/1/" + std::to_string(pick(1753, 2100)) : date();
    out << kNames[pick(0, 7)] << '\t' << first << '\t' << kNames[pick(0, 7)] << '\t' << date()
        << '\n';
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

// One program's CPU (or wall) times over the alternating runs.
struct Series {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> seconds;
  long peak_kib = 0;
};

std::string Spread(const std::vector<double>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(values), *low, *high);
  return text;
}

void PrintRatioRow(const std::string& measure, const Series& series, const Series& floor,
                   std::optional<double> goal) {
  const double ratio = Median(series.seconds) / Median(floor.seconds);
  char goal_text[32] = "-";
  if (goal) std::snprintf(goal_text, sizeof goal_text, "<= %.1f x", *goal);
  std::printf("%-44s %-28s %-28s %7.2f  %-10s %s\n", measure.c_str(),
              Spread(series.seconds).c_str(), Spread(floor.seconds).c_str(), ratio, goal_text,
              !goal            ? "-"
              : ratio <= *goal ? "yes"
                               : "NO");
}

// Runs each series once per round, in turn, `runs` rounds: a slow spell of
// the machine falls on all of them alike.
void Alternate(std::vector<Series*> all, const std::string& input, const std::string& out, int runs,
               bool cpu) {
  for (int run = 0; run < runs; ++run) {
    for (Series* series : all) {
      const Timing timing = TimeRun(series->argv, input, out);
      if (timing.status != 0 && timing.status != 1) {
        throw std::runtime_error(series->name + " failed, status " + std::to_string(timing.status));
      }
      series->seconds.push_back(cpu ? timing.cpu_seconds : timing.seconds);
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

std::vector<std::string> Pinned(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"taskset", "-c", "0"});
  return argv;
}

void MeasureBatch(const Options& options, const std::string& folder) {
  const std::string input = folder + "/pairs.tsv", out = folder + "/out";
  std::fprintf(stderr, "generating %ld pairs\n", options.pairs);
  GeneratePairs(input, options.pairs);
  const bool taskset = Found("taskset");
  std::printf("\nvelquora batch benchmark: %s\n", options.binary.c_str());
  std::printf(
      "%ld generated pairs (dates in five forms, one refused in 2000); CPU seconds, median "
      "(min-max) of %d alternating runs\n",
      options.pairs, options.runs);
  for (const char* format : {"", "--json"}) {
    std::vector<std::string> velquora = {options.binary, "compare", "--batch"};
    std::vector<std::string> limit = {options.limit};
    if (*format) velquora.push_back(format), limit.push_back(format);
    const std::string label = *format ? "--batch --json" : "--batch (TSV)";
    const bool agree = SameOutputs(velquora, limit, input, folder);
    std::printf(
        "\nthe limit's output %s velquora's byte for byte (%s, standard output and error)\n",
        agree ? "agrees with" : "DIFFERS from", label.c_str());
    if (!agree) throw std::runtime_error("the limit program does not write what velquora writes");
    std::printf("%-44s %-28s %-28s %7s  %-10s %s\n", "measure", "program", "limit", "ratio", "goal",
                "met");
    Series after{"velquora", taskset ? Pinned(velquora) : velquora, {}, 0};
    Series floor{"limit", taskset ? Pinned(limit) : limit, {}, 0};
    Series before{"velquora before", {}, {}, 0};
    std::vector<Series*> pinned = {&after, &floor};
    if (!options.before.empty()) {
      before.argv = velquora;
      before.argv[0] = options.before;
      if (taskset) before.argv = Pinned(before.argv);
      pinned.push_back(&before);
    }
    std::fprintf(stderr, "%s on one core\n", label.c_str());
    Alternate(pinned, input, out, options.runs, true);
    const std::string core = taskset ? ", one core" : ", taskset missing: not pinned";
    if (!options.before.empty()) PrintRatioRow(label + ", before" + core, before, floor, 1.5);
    PrintRatioRow(label + core, after, floor, 1.5);

    // Every core the process may use: the CPU all threads spent, and the
    // wall time, against the single-threaded limit.
    Series all_cpu{"velquora", velquora, {}, 0}, all_floor{"limit", limit, {}, 0};
    Series wall{"velquora", velquora, {}, 0}, wall_floor{"limit", limit, {}, 0};
    std::fprintf(stderr, "%s on all cores\n", label.c_str());
    Alternate({&all_cpu, &all_floor}, input, out, options.runs, true);
    Alternate({&wall, &wall_floor}, input, out, options.runs, false);
    PrintRatioRow(label + ", all cores, CPU", all_cpu, all_floor, std::nullopt);
    PrintRatioRow(label + ", all cores, wall", wall, wall_floor, std::nullopt);
    std::printf("%-44s %12.0f pairs/s, peak %ld KiB\n", (label + ", all cores").c_str(),
                static_cast<double>(options.pairs) / Median(wall.seconds), all_cpu.peak_kib);
  }
}

// The chart of two people over `chart_days` days against writing its very
// bytes from memory.
void MeasureChart(const Options& options, const std::string& folder) {
  const std::string bytes = folder + "/chart.txt";
  const std::vector<std::string> chart = {
      options.binary, "chart",  "A",        "1/1/1970", "B",
      "2/2/1980",     "--from", "1/1/2000", "--days",   std::to_string(options.chart_days)};
  if (TimeRun(chart, "/dev/null", bytes).status != 0) throw std::runtime_error("chart failed");
  std::printf("\nchart --days %d: %ld bytes; wall seconds, median (min-max) of %d runs\n",
              options.chart_days, static_cast<long>(std::filesystem::file_size(bytes)),
              options.runs);
  std::printf("%-44s %-28s %-28s %7s  %-10s %s\n", "measure", "program", "writing the bytes",
              "ratio", "goal", "met");
  Series velquora{"chart", chart, {}, 0};
  Series writing{"write", {options.limit, "--write", bytes}, {}, 0};
  Series before{"chart before", chart, {}, 0};
  std::vector<Series*> all = {&velquora, &writing};
  if (!options.before.empty()) {
    before.argv[0] = options.before;
    all.push_back(&before);
  }
  Alternate(all, "/dev/null", folder + "/chart.out", options.runs, false);
  if (!options.before.empty()) PrintRatioRow("chart, before", before, writing, 3.0);
  PrintRatioRow("chart", velquora, writing, 3.0);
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
    MeasureChart(options, folder);
    MeasurePython(options, folder);
  });
}
