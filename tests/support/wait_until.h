// The tests' one way to wait for something another process or thread does:
// poll `done` until it holds or `limit` has passed, sleeping `step` between
// looks. Returns whether it held (looked at once more at the end, so that a
// slow machine's last sleep never turns a success into a failure).
#pragma once

#include <chrono>
#include <thread>

namespace velquora::support {

template <class Predicate>
bool WaitUntil(Predicate&& done, std::chrono::steady_clock::duration limit,
               std::chrono::steady_clock::duration step = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace velquora::support
