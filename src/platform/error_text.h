// The system's text for an errno value.
#pragma once

#include <string>
#include <system_error>

namespace velquora {

// What strerror says, without its shared buffer: the printer's stderr reader
// and the batch command's workers run beside the threads that report
// failures.
inline std::string ErrorText(int err) {
  return std::generic_category().message(err);
}

}  // namespace velquora
