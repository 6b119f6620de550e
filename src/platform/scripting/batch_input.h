// `velquora compare --batch`: pairs from files or standard input, read in
// order as one stream, results on standard output, in input order. Chunks of
// whole lines are compared on several threads at once, a bounded number in
// flight, so that memory stays flat whatever the size of the input and the
// number of threads.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "frontend/scripting/batch_compare.h"

namespace velquora {

struct BatchRequest {
  BatchFormat format = BatchFormat::kTabSeparated;  // of the results
  bool csv_input = false;
  // Each input's first line that is neither blank nor a comment is a
  // header, passed over; the results start with a header of their own.
  bool header = false;
  // The files read, "-" for standard input; none: standard input.
  std::vector<std::string_view> files;
  // The processors to compare on; 0: every one the process may use.
  unsigned processors = 0;
};

// Where the batch's inputs come from: on the process, the files named and
// standard input; in a test, text in memory read in pieces of its choosing.
class BatchInputs {
 public:
  virtual ~BatchInputs() = default;
  // Opens the input `file` of the request ("-": standard input) to be read
  // next; false, with errno set, when it cannot be opened.
  virtual bool Open(std::string_view file) = 0;
  // One read of at most `size` bytes of the input opened, as read(2) gives
  // it: 0 at its end, -1 with errno set when it fails.
  virtual ssize_t Read(char* data, std::size_t size) = 0;
  // Done with the input opened.
  virtual void Close() = 0;
};

// Returns the exit status: 1 when a line was skipped, a file could not be
// read or a write failed, otherwise 0. A byte-order mark that begins an
// input is passed over. Results are written on standard output and skipped
// lines on standard error, in line order when both are one file; a fatal
// signal from outside lets the write in progress end, so that either ends
// on a line end.
int RunBatchCompare(const BatchRequest& request);

// The same, read from `inputs`, with signals as they are.
int RunBatchCompare(const BatchRequest& request, BatchInputs& inputs);

}  // namespace velquora
