// What the batch's and the group's benchmarks share: a program run as a
// whole process (its wall and CPU time, its peak memory and its exit
// status, with its standard input, output and error on files), their
// options read, and a run in a temporary folder of its own.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velquora::bench {

struct Timing {
  double seconds = 0;      // wall, from the spawn to the end
  double cpu_seconds = 0;  // user and system, all threads
  long peak_kib = 0;
  int status = -1;
};

// Runs argv with standard input, output and error on files (or, for a
// standard input of -1, on `input_fd`); its wall and CPU time, peak
// resident set and exit status.
Timing TimeRun(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
               const std::string& err = "/dev/null", int input_fd = -1);

// An option that takes a value, and what it sets.
using OptionSetter = std::pair<std::string, std::function<void(const char* value)>>;

// Reads argv: --quick calls `quick`, each other option its setter with the
// word after it; anything else says `usage` on standard error and exits 2.
void ReadBenchOptions(int argc, char** argv, const std::vector<OptionSetter>& setters,
                      const std::function<void()>& quick, const char* usage);

// Runs `measure` in a temporary folder named after `program`, then removes
// the folder; says a failure on standard error. Returns the exit status,
// after "all figures measured" when all went well.
int MeasureInFolder(const char* program,
                    const std::function<void(const std::string& folder)>& measure);

}  // namespace velquora::bench
