// The one loop that writes to a descriptor, for the terminal, standard
// output and standard error alike.
#pragma once

#include <string_view>

namespace velquora {

// Whether a call on `fd` that failed should be made again: interrupted, or a
// descriptor that another program left non-blocking and that is not ready
// for `ready_for` (POLLIN, POLLOUT), which is then waited for. Any other
// failure stands.
bool ShouldRetry(int fd, short ready_for) noexcept;

// All of `bytes` to the descriptor: partial writes continue, interrupted ones
// are retried, and a descriptor left non-blocking is waited for until it
// takes more. False at the first write that fails, with errno set.
bool WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace velquora
