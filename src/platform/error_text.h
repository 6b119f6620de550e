// The system's text for an errno value.
#pragma once

#include <string>
#include <system_error>

namespace velquora {

// What strerror says, without its shared buffer: the batch command's
// worker threads run beside the thread that reports failures.
inline std::string ErrorText(int err) {
  return std::generic_category().message(err);
}

}  // namespace velquora
