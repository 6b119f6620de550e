#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer. Fails if either fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in default sanitize; do
  echo "== ${preset} build"
  cmake --preset "${preset}" >/dev/null
  cmake --build --preset "${preset}" -j "${jobs}"
  echo "== ${preset} tests"
  ctest --preset "${preset}" -j "${jobs}"
done

# Fuzz stage: each libFuzzer target for a while on a copy of its seed corpus
# (so the run never writes into the repository); any finding fails the run.
bash scripts/fuzz.sh --check "${VELQUORA_FUZZ_SECONDS:-30}"
