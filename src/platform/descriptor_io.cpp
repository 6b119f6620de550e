/*
 * Writes a whole buffer to a descriptor, asking ShouldRetry after each failed call whether to
 * repeat it.
 */
#include "platform/descriptor_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace velquora {

bool ShouldRetry(int fd, short ready_for) noexcept {
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd wait{.fd = fd, .events = ready_for, .revents = 0};
  while (poll(&wait, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  // POLLERR or POLLHUP still means retry, so the repeated call reports the real error; a
  // descriptor that is not open ends it.
  return (wait.revents & POLLNVAL) == 0;
}

bool WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && ShouldRetry(fd, POLLOUT)) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace velquora
