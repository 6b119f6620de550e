// velquora_batch_bench: the throughput of `velquora compare --batch` on
// generated pairs (one million by default), beside the same computation
// written plainly in Python 3 and run on the same input in the same run, with
// the peak memory of each. The two outputs must agree byte for byte, which
// shows the baseline computes what the program does. It never fails on a
// figure, only when it cannot run the programs; without python3 it says so
// and leaves that baseline out.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string binary = VELQUORA_BINARY;
  std::string baseline = VELQUORA_BATCH_BASELINE;
  std::string python = "python3";
  long pairs = 1000000;
  int runs = 3;
};

struct Timing {
  double seconds = 0;
  long peak_kib = 0;
  int status = -1;
};

// Runs argv with standard input and output on files; its wall time from the
// spawn to the end, its peak resident set and exit status.
Timing TimeRun(const std::vector<std::string>& argv, const std::string& in,
               const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  char* env[] = {const_cast<char*>("LANG=C.UTF-8"), const_cast<char*>("PATH=/usr/bin:/bin"),
                 nullptr};
  Timing timing;
  pid_t pid = 0;
  const auto start = Clock::now();
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.peak_kib = usage.ru_maxrss;
    timing.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return timing;
}

// Pairs of every kind the dialog takes: names with letters outside ASCII,
// both separators, blanks, two- and four-digit years, dates from 1753 to
// 2100 (real dates only, which the Python calendar insists on).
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
  auto date = [&] {
    const int year = pick(1753, 2100);
    const bool short_year = year >= 1900 && year <= 1999 && pick(0, 1) == 0;
    const char* separator = pick(0, 3) == 0 ? "-" : "/";
    const std::string blank = pick(0, 9) == 0 ? " " : "";
    return std::to_string(pick(1, 12)) + separator + blank + std::to_string(pick(1, 28)) +
           separator + std::to_string(short_year ? year - 1900 : year);
  };
  std::ofstream out(path, std::ios::binary);
  for (long k = 0; k < count; ++k) {
    out << kNames[pick(0, 7)] << '\t' << date() << '\t' << kNames[pick(0, 7)] << '\t' << date()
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

struct Figures {
  std::vector<double> tsv_seconds, json_seconds, one_cpu_seconds;
  long tsv_peak = 0, json_peak = 0;
  std::optional<Timing> python;
  bool agree = false;
  bool taskset = false;
};

void PrintRow(const char* measure, double figure, std::optional<double> baseline,
              const char* compared_with, const char* goal, std::optional<bool> met) {
  char base[32] = "-", ratio[32] = "-";
  if (baseline) {
    std::snprintf(base, sizeof base, "%.0f", *baseline);
    if (*baseline > 0) std::snprintf(ratio, sizeof ratio, "%.1f", figure / *baseline);
  }
  std::printf("%-40s %12.0f %12s  %-24s %7s  %-22s %s\n", measure, figure, base, compared_with,
              ratio, goal,
              !met   ? "-"
              : *met ? "yes"
                     : "NO");
}

void PrintTable(const Options& options, const Figures& f) {
  const double pairs = static_cast<double>(options.pairs);
  const double rate = pairs / Median(f.tsv_seconds);
  const double json_rate = pairs / Median(f.json_seconds);
  std::optional<double> python_rate, python_peak;
  if (f.python) {
    python_rate = pairs / f.python->seconds;
    python_peak = static_cast<double>(f.python->peak_kib);
  }
  std::printf("\nvelquora batch benchmark: %s\n", options.binary.c_str());
  std::printf("%ld generated pairs; medians of %d run(s) of velquora, one of Python\n\n",
              options.pairs, options.runs);
  std::printf("%-40s %12s %12s  %-24s %7s  %-22s %s\n", "measure", "velquora", "baseline",
              "baseline is", "ratio", "goal", "met");
  PrintRow("compare --batch, pairs per second", rate, python_rate, "Python 3, same pairs",
           ">= 1000000, >= 20 x", rate >= 1e6 && (!python_rate || rate >= 20 * *python_rate));
  if (!f.one_cpu_seconds.empty()) {
    PrintRow("compare --batch on one CPU, pairs/s", pairs / Median(f.one_cpu_seconds), python_rate,
             "Python 3 (one thread)", "-", std::nullopt);
  }
  PrintRow("compare --batch --json, pairs per second", json_rate, python_rate, "Python 3 (its TSV)",
           "-", std::nullopt);
  PrintRow("peak memory, --batch (KiB)", static_cast<double>(f.tsv_peak), python_peak,
           "Python 3 (peak RSS)", "-", std::nullopt);
  PrintRow("peak memory, --batch --json (KiB)", static_cast<double>(f.json_peak), python_peak,
           "Python 3 (peak RSS)", "-", std::nullopt);
  if (f.python) {
    std::printf("\nthe Python baseline's output %s velquora's byte for byte\n",
                f.agree ? "agrees with" : "DIFFERS from");
  } else {
    std::printf("\n%s not found: the Python baseline is skipped\n", options.python.c_str());
  }
  std::printf("all figures measured\n");
}

Figures Measure(const Options& options, const std::string& folder) {
  const std::string input = folder + "/pairs.tsv", out = folder + "/velquora.tsv";
  std::fprintf(stderr, "generating %ld pairs\n", options.pairs);
  GeneratePairs(input, options.pairs);
  Figures f;
  f.taskset = Found("taskset");
  for (int run = 1; run <= options.runs; ++run) {
    std::fprintf(stderr, "run %d of %d\n", run, options.runs);
    const Timing tsv = TimeRun({options.binary, "compare", "--batch"}, input, out);
    const Timing json =
        TimeRun({options.binary, "compare", "--batch", "--json"}, input, folder + "/out.jsonl");
    if (tsv.status != 0 || json.status != 0) {
      throw std::runtime_error("velquora compare --batch failed, status " +
                               std::to_string(tsv.status) + " / " + std::to_string(json.status));
    }
    // The same on one processor, where taskset can pin it: the figure of
    // the computation itself, without the threads.
    if (f.taskset) {
      f.one_cpu_seconds.push_back(
          TimeRun({"taskset", "-c", "0", options.binary, "compare", "--batch"}, input, out)
              .seconds);
    }
    f.tsv_seconds.push_back(tsv.seconds);
    f.json_seconds.push_back(json.seconds);
    f.tsv_peak = std::max(f.tsv_peak, tsv.peak_kib);
    f.json_peak = std::max(f.json_peak, json.peak_kib);
  }
  if (Found(options.python)) {
    std::fprintf(stderr, "the Python baseline\n");
    const std::string python_out = folder + "/python.tsv";
    f.python = TimeRun({options.python, options.baseline}, input, python_out);
    if (f.python->status != 0) throw std::runtime_error("the Python baseline failed");
    f.agree = SameFiles(out, python_out);
  }
  return f;
}

// Each option with what it sets; --quick takes no value.
Options ParseOptions(int argc, char** argv) {
  Options options;
  const std::vector<std::pair<std::string, std::function<void(const char*)>>> setters = {
      {"--pairs", [&](const char* v) { options.pairs = std::max(1L, std::atol(v)); }},
      {"--runs", [&](const char* v) { options.runs = std::max(1, std::atoi(v)); }},
      {"--binary", [&](const char* v) { options.binary = v; }},
      {"--python", [&](const char* v) { options.python = v; }},
  };
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick") {
      options.pairs = 20000, options.runs = 1;
      continue;
    }
    const auto setter = std::find_if(setters.begin(), setters.end(),
                                     [&](const auto& entry) { return entry.first == argv[i]; });
    if (setter == setters.end() || i + 1 >= argc) {
      std::fputs(
          "usage: velquora_batch_bench [--quick] [--pairs N] [--runs N] [--binary PATH]"
          " [--python PATH]\n",
          stderr);
      std::exit(2);
    }
    setter->second(argv[++i]);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  char folder[] = "/tmp/velquora-batch-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    std::perror("velquora_batch_bench: mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    PrintTable(options, Measure(options, folder));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "velquora_batch_bench: %s\n", failure.what());
    status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
