// The one way a fuzz target reports a broken invariant: say which and what
// was seen, then abort, so that libFuzzer keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace velquora::fuzz {

[[noreturn]] inline void Violated(const char* invariant, std::string_view detail, const char* file,
                                  int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %.*s\n", file, line, invariant,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace velquora::fuzz

// FUZZ_CHECK(condition, detail): detail is anything convertible to
// std::string_view that explains the values involved.
#define FUZZ_CHECK(condition, detail)                                                       \
  do {                                                                                      \
    if (!(condition)) ::velquora::fuzz::Violated(#condition, (detail), __FILE__, __LINE__); \
  } while (false)
