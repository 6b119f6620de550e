// Numbers with one decimal, as printf's "%.1f" writes them, without printf:
// its path for a double takes a multi-precision detour once the number has
// a few digits, which made it most of the work of drawing a long chart.
#pragma once

#include <cstddef>
#include <string>

namespace velquora {

// Room for any number WriteTenths writes (an infinity, a NaN and the
// largest doubles go to printf itself, which needs up to 311 characters).
inline constexpr std::size_t kMostTenthsChars = 320;

// `value` rounded to one decimal from its exact binary value, ties to even,
// with a "-" for a negative value or zero: exactly what "%.1f" gives. Into
// `out`, which has room for kMostTenthsChars; returns the end.
char* WriteTenths(char* out, double value);

void AppendTenths(std::string& out, double value);

}  // namespace velquora
