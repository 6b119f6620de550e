#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer; then compiles the program
# as users and packagers build it, runs clang-tidy, and fuzzes. Fails if any
# of it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# What building and testing need, installed when missing (a new package
# goes into scripts/packages/build.txt or test.txt).
bash scripts/install-packages.sh build test

# The configure step's one line naming the compiler, build type and generator.
configured() { grep '^-- velquora '; }

# console.h needs std::source_location giving a default argument the caller's
# line, which clang does from 16 on.
clang_cxx=
for candidate in clang++-16 clang++; do
  if command -v "${candidate}" >/dev/null; then
    clang_cxx=${candidate}
    break
  fi
done

for preset in default sanitize; do
  echo "== ${preset} build"
  cmake --preset "${preset}" | configured
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset} tests"
  ctest --preset "${preset}" -j "${jobs}"
done

# The program as others build it: configured with warnings as errors,
# compiled alone (no tests, no benchmark) and asked for its version.
# Usage: user_build NAME CMAKE_ARGUMENT...
user_build() {
  local name=$1 folder=build/ci-$1
  shift
  echo "== ${name} build"
  cmake -S . -B "${folder}" -DVELQUORA_TESTS=OFF -DVELQUORA_BENCH=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" | configured
  cmake --build "${folder}" --target velquora -j "${jobs}"
  "${folder}/src/velquora" --version | head -n 1
}
user_build release -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++
user_build clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="${clang_cxx}"
# As Debian's build tools do it: build type None, the flags from
# dpkg-buildflags, the preprocessor's folded into the compiler's.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) user_build debian -G Ninja -DCMAKE_BUILD_TYPE=None

# Static checks on the program and its tools, as the normal build compiles
# them.
echo "== clang-tidy"
bash scripts/tidy.sh build/default

# Fuzz stage: each libFuzzer target for a while on a copy of its seed corpus
# (so the run never writes into the repository); any finding fails the run.
VELQUORA_FUZZ_CXX=${VELQUORA_FUZZ_CXX:-${clang_cxx}} \
  bash scripts/fuzz.sh --check "${VELQUORA_FUZZ_SECONDS:-30}"
