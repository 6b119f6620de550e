# Hardening, on unless VELQUORA_HARDENING is OFF: what Debian builds its own
# packages with, and more, each flag only where the compiler and linker take
# it (-fcf-protection is x86 only, for one).
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(NOT VELQUORA_HARDENING)
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported()

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VELQUORA_CXX_HAS${flag}" available)
  check_cxx_compiler_flag(${flag} ${available})
  if(${available})
    add_compile_options(${flag})
  endif()
endforeach()

# Full RELRO: the relocations are done at start and their table made
# read-only, so that no pointer in it can be overwritten later.
check_linker_flag(CXX "LINKER:-z,relro,-z,now" VELQUORA_LINKER_HAS_RELRO_NOW)
if(VELQUORA_LINKER_HAS_RELRO_NOW)
  add_link_options("LINKER:-z,relro,-z,now")
endif()

# Whether the build is optimised: one of the usual three build types, or any
# other but Debug (None, as Debian uses, or none at all) when the user's flags
# ask for the optimiser. Multi-config generators decide per configuration.
set(VELQUORA_OPTIMISED OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(VELQUORA_OPTIMISED ON)
elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND CMAKE_CXX_FLAGS MATCHES "(^| )-O([1-9sz]|fast|g)?( |$)")
  set(VELQUORA_OPTIMISED ON)
endif()

# Fortified libc calls (length-checked copies and reads), at level 3, which
# also checks sizes known only at run time. Only in optimised builds, since
# glibc needs the optimiser for them and warns at -O0; not under the
# sanitizers, which check the same calls their own way; and never a second
# definition when the user's flags (Debian's CPPFLAGS) or the compiler itself
# already set a level.
function(velquora_fortify)
  set(user_flags "${CMAKE_CXX_FLAGS}")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND user_flags " ${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
  if(user_flags MATCHES "_FORTIFY_SOURCE")
    return()
  endif()
  set(CMAKE_REQUIRED_FLAGS -O2)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
#ifdef _FORTIFY_SOURCE
#error the compiler fortifies on its own
#endif
int main() { return 0; }
]] VELQUORA_FORTIFY_IS_OURS)
  if(NOT VELQUORA_FORTIFY_IS_OURS)
    return()
  elseif(CMAKE_CONFIGURATION_TYPES)
    add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=3>)
  elseif(VELQUORA_OPTIMISED)
    add_compile_definitions(_FORTIFY_SOURCE=3)
  endif()
endfunction()

if(NOT VELQUORA_SANITIZE AND NOT VELQUORA_FUZZ)
  velquora_fortify()
  # What fortifying gives with clang and Debian 12's glibc: no C++ call of
  # the printf family is checked (glibc's checked forms need a GCC builtin),
  # and a copy or read is checked at run time only when clang sees the
  # buffer's size and not the length. No call of this program is such: a
  # length is a constant, checked at compile time, or the buffer is reached
  # through a pointer of unknown size (a container's, or the signal state's,
  # which moved from a static array to the heap). So a clang build imports
  # no checked function; the packaging test shows that its flags do fortify
  # with a probe that keeps one.
  if(VELQUORA_OPTIMISED AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(STATUS "velquora: clang fortifies, but no call of this program needs a check at run "
                   "time: hardening-check will find no fortified function")
  endif()
  # What the packaging tests hold the built binary to: every hardening
  # feature, the fortified calls included.
  set(VELQUORA_HARDENED_BUILD ${VELQUORA_OPTIMISED})
endif()
