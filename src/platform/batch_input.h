// `velquora compare --batch`: pairs from standard input, results on
// standard output, in input order. Chunks of whole lines are compared on
// several threads at once, a bounded number in flight, so that memory stays
// flat whatever the size of the input.
#pragma once

#include "frontend/batch_compare.h"

namespace velquora {

// Returns the exit status: 1 when a line was skipped or a read or write
// failed, otherwise 0.
int RunBatchCompare(BatchFormat format);

}  // namespace velquora
