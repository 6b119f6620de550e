# What the code needs of the compiler, checked before anything is built:
# C++20 with std::source_location, through which every console operation
# learns its caller's line for the fatal report. A compiler without it
# would otherwise fail deep inside a header with no word of what to use.
include(CheckCXXSourceCompiles)

set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#include <source_location>
unsigned Line(std::source_location where = std::source_location::current()) { return where.line(); }
int main() { return Line() > 0 ? 0 : 1; }
]] VELQUORA_HAS_SOURCE_LOCATION)
unset(CMAKE_REQUIRED_QUIET)

if(NOT VELQUORA_HAS_SOURCE_LOCATION)
  message(FATAL_ERROR
    "velquora needs a C++20 compiler with std::source_location: g++ 12 or newer, or "
    "clang++ 15 or newer (on Debian 12: g++, clang++-15 or clang++-16). "
    "${CMAKE_CXX_COMPILER} (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) lacks it; "
    "configure a new build folder with -DCMAKE_CXX_COMPILER=g++ or =clang++-16.")
endif()
