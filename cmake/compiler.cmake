# What the code needs of the compiler, checked before anything is built:
# C++20 with std::source_location, through which every console operation
# learns its caller's line for the fatal report, from a default argument.
# A compiler without it would otherwise fail deep inside a header with no
# word of what to use; clang 15 has it but gives a default argument the
# line of the declaration, so its program would report the wrong line.
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <source_location>
constexpr unsigned Line(std::source_location where = std::source_location::current()) {
  return where.line();
}
static_assert(Line() == __LINE__, "the caller's line");
int main() { return 0; }
]] VELQUORA_HAS_SOURCE_LOCATION)
unset(CMAKE_REQUIRED_QUIET)

if(NOT VELQUORA_HAS_SOURCE_LOCATION)
  message(FATAL_ERROR
    "velquora needs a C++20 compiler whose std::source_location gives a default argument "
    "the caller's line: g++ 12 or newer, or clang++ 16 or newer (on Debian 12: g++ or "
    "clang++-16). ${CMAKE_CXX_COMPILER} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) "
    "does not; configure a new build folder with -DCMAKE_CXX_COMPILER=g++ or =clang++-16.")
endif()
