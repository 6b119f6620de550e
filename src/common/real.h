// The program's arithmetic: every variable is a single-precision real, every
// expression is evaluated in double precision and rounded only when stored.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

// Doubles must be evaluated as doubles, not in a wider format, or the
// program's results would depend on the compiler and its options.
static_assert(FLT_EVAL_METHOD == 0, "the program's arithmetic needs FLT_EVAL_METHOD 0");

namespace velquora {

// Stores a value evaluated in double precision as single precision, rounded
// to nearest with ties to even. A value beyond the single range becomes an
// infinity (a plain cast would be undefined behaviour there).
inline float StoreSingle(double value) {
  // Halfway between FLT_MAX and the next power of two: from here on the
  // nearest single is infinity (ties go to the even candidate, 2^128).
  constexpr double kOverflowEdge = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(value)) return NAN;
  if (value >= kOverflowEdge) return INFINITY;
  if (value <= -kOverflowEdge) return -INFINITY;
  return static_cast<float>(value);
}

// The whole-number function of the computations: the largest whole number not
// greater than the value (floor(-0.04) = -1).
inline double Floor(double value) {
  return std::floor(value);
}

// The whole number a value holds, from `low` to `high`; nothing for a
// fraction, a value out of that range, an infinity or a NaN. For the fast
// whole-number paths beside the steps in singles.
inline std::optional<std::int64_t> WholeIn(double value, std::int64_t low, std::int64_t high) {
  // Written so that a NaN is out of range too.
  const bool in_range = value >= static_cast<double>(low) && value <= static_cast<double>(high);
  if (!in_range) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value) return std::nullopt;
  return whole;
}

}  // namespace velquora
