// A program run as a whole process for the benchmarks: its wall and CPU
// time, its peak memory and its exit status, with its standard input,
// output and error on files.
#pragma once

#include <string>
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

}  // namespace velquora::bench
