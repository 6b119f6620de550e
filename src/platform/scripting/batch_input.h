// `velquora compare --batch`: pairs from files or standard input, read in
// order as one stream, results on standard output, in input order. Chunks of
// whole lines are compared on several threads at once, a bounded number in
// flight, so that memory stays flat whatever the size of the input.
#pragma once

#include <string_view>
#include <vector>

#include "frontend/scripting/batch_compare.h"

namespace velquora {

struct BatchRequest {
  BatchFormat format = BatchFormat::kTabSeparated;  // of the results
  bool csv_input = false;
  // The input's first line is a header: passed over, and the results
  // start with a header of their own.
  bool header = false;
  // The files read, "-" for standard input; none: standard input.
  std::vector<std::string_view> files;
};

// Returns the exit status: 1 when a line was skipped, a file could not be
// read or a write failed, otherwise 0.
int RunBatchCompare(const BatchRequest& request);

}  // namespace velquora
