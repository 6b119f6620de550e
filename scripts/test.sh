#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice:
# a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds the program as users and packagers
# build it (the README's start command, g++ with Makefiles, clang with its
# unit and packaging tests, the Debian package twice, compared, and once more
# in a clean root with its autopkgtest), runs clang-tidy, and fuzzes. Fails
# if any of it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# What building and testing need, installed when missing (a new package
# goes into scripts/packages/build.txt or test.txt).
bash scripts/install-packages.sh build test

# The configure step's line naming the compiler, build type and generator, and
# what it says of the hardening.
configured() { grep '^-- velquora[ :]'; }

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

# The README's first command: it builds the program and runs it, and what
# it says of its own goes to standard error, so that standard output is the
# program's alone.
echo "== scripts/start.sh"
bash scripts/start.sh --version >build/start.out 2>build/start.err ||
  { cat build/start.err; echo "scripts/start.sh --version failed"; exit 1; }
cmp build/start.out <(./build/app/src/velquora --version) ||
  { echo "scripts/start.sh wrote more than the program on standard output:"; cat build/start.out; exit 1; }
head -n 1 build/start.out

# clang's optimised build as a user makes it, tested too: its unit tests and
# its packaging tests (the installed binary's hardening among them).
echo "== clang build, tested"
cmake -S . -B build/ci-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="${clang_cxx}" \
  -DVELQUORA_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON | configured
cmake --build build/ci-clang -j "${jobs}"
ctest --test-dir build/ci-clang -j "${jobs}" -L 'unit|packaging' --output-on-failure --no-tests=error

# As Debian builds it (dpkg-buildpackage: build type None, Debian's flags,
# the unit tests): twice, from two folders, and the two packages compared
# byte for byte; lintian on the result.
echo "== Debian package"
bash scripts/package.sh build/package

# As a build daemon builds it: in a minimal root that holds only what the
# package declares (an undeclared need fails here), then its autopkgtest
# there. Chroots and mounts need root.
echo "== Debian package in a clean root, and its autopkgtest"
if ((EUID == 0)); then
  bash scripts/clean-root.sh build/clean-root
else
  echo "skipped: the clean root needs root (chroot and mount)"
fi

# Static checks on the program and its tools, as the normal build compiles
# them.
echo "== clang-tidy"
bash scripts/tidy.sh build/default

# Fuzz stage: each libFuzzer target for a while on a copy of its seed corpus
# (so the run never writes into the repository); any finding fails the run.
VELQUORA_FUZZ_CXX=${VELQUORA_FUZZ_CXX:-${clang_cxx}} \
  bash scripts/fuzz.sh --check "${VELQUORA_FUZZ_SECONDS:-30}"
