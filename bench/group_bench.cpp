// velquora_group_bench: `velquora group` on generated groups of 10^3 to
// 10^7 people, each mode pinned to one core (taskset): its wall and CPU
// time, its peak memory, and its growth from the size before (ten times
// fewer people by default); beside it, `velquora compare --batch` fed every pair of the same people
// (streamed to it through a pipe, pinned to one core too), where that can
// finish, and the ratio of the two. The batch's time is that of comparing
// and writing every pair, before any sort that would rank them: the least
// that way costs. Where it cannot finish, the time its measured rate
// gives. It never fails on a figure, only when a program cannot run.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

using velquora::bench::TimeRun;
using velquora::bench::Timing;

struct Options {
  std::string binary = VELQUORA_BINARY;
  std::vector<long> sizes = {1000, 10000, 100000, 1000000, 10000000};
  int runs = 3;
  // compare --batch is fed every pair up to this many.
  double most_pairs = 5e7;
  // The core each program is pinned to: the last one this process may use
  // unless told; -1 where taskset is missing.
  int cpu = -1;
};

// People of every kind the dialog takes, as the batch benchmark makes its
// pairs: names with letters outside ASCII, dates from 1930 to 2020 in five
// forms, and one date refused in every 2000 lines.
void GeneratePeople(const std::string& path, long count) {
  static const char* kNames[] = {"Ann",
                                 "Bob",
                                 "Zo\xc3\xab",
                                 "Jos\xc3\xa9",
                                 "Li",
                                 "O'Neil",
                                 "Christopher",
                                 "Mar\xc3\xad"
                                 "a Fern\xc3\xa1"
                                 "ndez"};
  std::mt19937 random(20260615);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  std::ofstream out(path, std::ios::binary);
  std::string text;
  for (long k = 0; k < count; ++k) {
    const int year = pick(1930, 2020), month = pick(1, 12), day = pick(1, 28);
    const std::string y =
        year < 2000 && pick(0, 1) == 0 ? std::to_string(year - 1900) : std::to_string(year);
    text += kNames[pick(0, 7)];
    text += ' ';
    text += std::to_string(k);
    text += '\t';
    if (k % 2000 == 1999) {
      text += "13/1/" + y;
    } else {
      switch (pick(0, 4)) {
        case 0: text += std::to_string(month) + "/" + std::to_string(day) + "/" + y; break;
        case 1: text += two(month) + "-" + two(day) + "-" + std::to_string(year); break;
        case 2: text += std::to_string(year) + "-" + two(month) + "-" + two(day); break;
        case 3:
          text += " " + std::to_string(month) + " / " + std::to_string(day) + " / " + y;
          break;
        default: text += two(month) + "/" + two(day) + "/" + std::to_string(year); break;
      }
    }
    text += '\n';
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text;
}

// Every pair of the people of `path`, the earlier first, as compare
// --batch takes them, onto `fd`.
void WritePairs(const std::string& path, int fd) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> people;
  for (std::string line; std::getline(in, line);)
    people.push_back(line);
  std::string text;
  for (std::size_t first = 0; first < people.size(); ++first) {
    for (std::size_t second = first + 1; second < people.size(); ++second) {
      text += people[first];
      text += '\t';
      text += people[second];
      text += '\n';
      if (text.size() < (1 << 20)) continue;
      if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
      text.clear();
    }
  }
  if (!text.empty() && write(fd, text.data(), text.size()) < 0) return;
}

// On core `cpu` alone; as it stands where taskset is missing (cpu -1).
std::vector<std::string> Pinned(int cpu, std::vector<std::string> argv) {
  if (cpu >= 0) argv.insert(argv.begin(), {"taskset", "-c", std::to_string(cpu)});
  return argv;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Mode {
  std::string name;
  std::vector<std::string> options;
  // Whether it is run for a group of this size: the lines it writes.
  std::function<bool(long people)> runs_for;
};

struct Measured {
  double wall = 0, cpu = 0;
  long peak_kib = 0;
};

// The medians of `runs` runs of `run`; the peak the highest.
Measured Repeat(int runs, const std::function<Timing()>& run, const std::string& what) {
  std::vector<double> walls, cpus;
  Measured measured;
  for (int k = 0; k < runs; ++k) {
    const Timing timing = run();
    if (timing.status != 0 && timing.status != 1) {
      throw std::runtime_error(what + " failed, status " + std::to_string(timing.status));
    }
    walls.push_back(timing.seconds);
    cpus.push_back(timing.cpu_seconds);
    measured.peak_kib = std::max(measured.peak_kib, timing.peak_kib);
  }
  measured.wall = Median(walls);
  measured.cpu = Median(cpus);
  return measured;
}

Measured Measure(const std::vector<std::string>& argv, const std::string& input, int runs) {
  std::string command;
  for (const std::string& word : argv)
    command += (command.empty() ? "" : " ") + word;
  return Repeat(
      runs, [&] { return TimeRun(argv, input, "/dev/null"); }, command);
}

// compare --batch fed every pair through a pipe, pinned to one core.
Measured MeasureBatch(const Options& options, const std::string& people, int runs) {
  return Repeat(
      runs,
      [&] {
        int fds[2];
        // Close on exec: the batch must hold no write end, or its input never ends.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        std::thread writer([&people, fd = fds[1]] {
          WritePairs(people, fd);
          close(fd);
        });
        const Timing timing = TimeRun(Pinned(options.cpu, {options.binary, "compare", "--batch"}),
                                      "", "/dev/null", "/dev/null", fds[0]);
        writer.join();
        return timing;
      },
      "compare --batch");
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, seconds < 10 ? "%.3f" : "%.1f", seconds);
  return text;
}

void Run(const Options& options, const std::string& folder) {
  const auto pairs_of = [](long people) { return static_cast<double>(people) * (people - 1) / 2; };
  const std::vector<Mode> modes = {
      {"--top 100", {"--top", "100"}, [](long) { return true; }},
      {"--best 10", {"--best", "10"}, [](long) { return true; }},
      {"--with NAME DATE", {"--with", "Zed", "1/1/1970"}, [](long) { return true; }},
      {"every pair", {}, [&](long people) { return pairs_of(people) <= options.most_pairs; }},
      {"--matrix", {"--matrix"}, [](long people) { return people <= 2000; }},
  };
  std::printf("\nvelquora group benchmark: %s, %s %d\n", options.binary.c_str(),
              options.cpu >= 0 ? "pinned to core" : "taskset missing, not pinned:", options.cpu);
  std::printf(
      "generated people (dates 1930-2020 in five forms, one refused in 2000); wall and CPU "
      "seconds, median of %d runs (1 from a million people on); output to /dev/null\n",
      options.runs);
  std::printf("compare --batch: fed every pair through a pipe, one core, before any sort\n\n");
  std::printf("%10s  %-18s %14s %9s %9s %10s %11s %9s %8s\n", "people", "mode", "lines", "wall s",
              "CPU s", "peak MiB", "batch s", "ratio", "growth");
  std::map<std::string, double> previous;  // a mode's wall at the size before
  double batch_rate = 0;                   // pairs a second, measured
  for (const long people : options.sizes) {
    const std::string input = folder + "/people-" + std::to_string(people) + ".tsv";
    std::fprintf(stderr, "generating %ld people\n", people);
    GeneratePeople(input, people);
    const int runs = people >= 1000000 ? 1 : options.runs;
    const double pairs = pairs_of(people);
    std::optional<Measured> batch;
    if (pairs <= options.most_pairs) {
      std::fprintf(stderr, "compare --batch on %.0f pairs\n", pairs);
      batch = MeasureBatch(options, input, runs);
      batch_rate = pairs / batch->wall;
    }
    const double batch_seconds = batch ? batch->wall : pairs / batch_rate;
    for (const Mode& mode : modes) {
      if (!mode.runs_for(people)) continue;
      std::vector<std::string> argv = {options.binary, "group"};
      argv.insert(argv.end(), mode.options.begin(), mode.options.end());
      argv.push_back(input);
      std::fprintf(stderr, "group %s, %ld people\n", mode.name.c_str(), people);
      const Measured measured = Measure(Pinned(options.cpu, argv), input, runs);
      const double kept = people - people / 2000;  // the refused dates
      const double lines = mode.name == "--top 100"
                               ? std::min(100.0, pairs_of(static_cast<long>(kept)))
                           : mode.name == "--best 10"  ? kept * std::min(10.0, kept - 1)
                           : mode.name == "--matrix"   ? kept + 1
                           : mode.name == "every pair" ? pairs_of(static_cast<long>(kept))
                                                       : kept;
      char batch_text[32], ratio[32], growth[32] = "-";
      if (batch_seconds < 1e5) {
        std::snprintf(batch_text, sizeof batch_text, "%s%s", batch ? "" : "~",
                      Seconds(batch_seconds).c_str());
      } else {
        std::snprintf(batch_text, sizeof batch_text, "~%.2e", batch_seconds);
      }
      const double times = batch_seconds / measured.wall;
      std::snprintf(ratio, sizeof ratio, times < 10 ? "%.1f x" : "%.0f x", times);
      if (previous.contains(mode.name)) {
        std::snprintf(growth, sizeof growth, "%.1f x", measured.wall / previous[mode.name]);
      }
      previous[mode.name] = measured.wall;
      std::printf("%10ld  %-18s %14.0f %9s %9s %10.1f %11s %9s %8s\n", people, mode.name.c_str(),
                  lines, Seconds(measured.wall).c_str(), Seconds(measured.cpu).c_str(),
                  static_cast<double>(measured.peak_kib) / 1024, batch_text, ratio, growth);
      std::fflush(stdout);
    }
    if (batch) {
      std::printf("%10ld  %-18s %14.0f %9s %9s %10.1f   (%.0f pairs/s)\n", people,
                  "compare --batch", pairs, Seconds(batch->wall).c_str(),
                  Seconds(batch->cpu).c_str(), static_cast<double>(batch->peak_kib) / 1024,
                  pairs / batch->wall);
    }
    std::filesystem::remove(input);
  }
  std::printf(
      "\nbatch s: compare --batch fed every pair, measured, or (~) at the rate measured for the "
      "largest group it was run on; ratio: that over the group's wall; growth: the group's wall "
      "over its wall for the size before (ten times fewer people unless --sizes says other)\n");
}

int LastUsableCpu() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return 0;
  int last = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &usable)) last = cpu;
  }
  return last;
}

std::vector<long> SizesOf(const char* text) {
  std::vector<long> sizes;
  for (const char* at = text; *at != '\0';) {
    char* end = nullptr;
    sizes.push_back(std::max(2L, std::strtol(at, &end, 10)));
    at = *end == ',' ? end + 1 : end;
    if (end == at && *at != '\0') break;
  }
  return sizes;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  if (std::system("command -v taskset >/dev/null 2>&1") == 0) options.cpu = LastUsableCpu();
  const std::vector<velquora::bench::OptionSetter> setters = {
      {"--sizes", [&](const char* v) { options.sizes = SizesOf(v); }},
      {"--runs", [&](const char* v) { options.runs = std::max(1, std::atoi(v)); }},
      {"--most-pairs", [&](const char* v) { options.most_pairs = std::atof(v); }},
      {"--cpu", [&](const char* v) { options.cpu = std::atoi(v); }},
      {"--binary", [&](const char* v) { options.binary = v; }},
  };
  velquora::bench::ReadBenchOptions(
      argc, argv, setters,
      [&] {
        options.sizes = {1000, 10000}, options.runs = 1, options.most_pairs = 1e6;
      },
      "velquora_group_bench [--quick] [--sizes N,N,...] [--runs N] [--most-pairs N] [--cpu N] "
      "[--binary PATH]");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  return velquora::bench::MeasureInFolder("velquora-group-bench",
                                          [&](const std::string& folder) { Run(options, folder); });
}
