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
# console.h needs std::source_location, which clang can compile from 15 on.
fuzz_cxx=${VELQUORA_FUZZ_CXX:-}
if [[ -z "${fuzz_cxx}" ]]; then
  for candidate in clang++-16 clang++-15 clang++; do
    if command -v "${candidate}" >/dev/null; then
      fuzz_cxx=${candidate}
      break
    fi
  done
fi
fuzz_seconds=${VELQUORA_FUZZ_SECONDS:-30}
echo "== fuzz build (${fuzz_cxx})"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${fuzz_cxx}" -DVELQUORA_FUZZ=ON -DVELQUORA_TESTS=OFF -DVELQUORA_BENCH=OFF \
  >/dev/null
cmake --build build/fuzz --target velquora_fuzz_targets -j "${jobs}"
fuzz_work=$(mktemp -d)
trap 'rm -rf "${fuzz_work}"' EXIT
for corpus in fuzz/corpus/*/; do
  target=$(basename "${corpus}")
  echo "== fuzz ${target} (${fuzz_seconds} s)"
  mkdir -p "${fuzz_work}/${target}"
  cp "${corpus}"* "${fuzz_work}/${target}/"
  if ! build/fuzz/fuzz/"${target}" -max_total_time="${fuzz_seconds}" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="${fuzz_work}/${target}-" \
      "${fuzz_work}/${target}" >"${fuzz_work}/${target}.log" 2>&1; then
    tail -n 60 "${fuzz_work}/${target}.log"
    for finding in "${fuzz_work}/${target}"-*; do
      [[ -e "${finding}" ]] && mkdir -p build/fuzz/findings && cp "${finding}" build/fuzz/findings/
    done
    echo "fuzz target ${target} found a fault; the input is kept in build/fuzz/findings/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "${fuzz_work}/${target}.log" || true
  echo "corpus: $(ls "${fuzz_work}/${target}" | wc -l) inputs"
done
