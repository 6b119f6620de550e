#!/usr/bin/env bash
# The libFuzzer targets, built with clang under ASan and UBSan, in one of two
# modes:
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh --runs EXECUTIONS [TARGET...]
#       Depth: each target (all by default) for SECONDS (default 600), or
#       until it has run EXECUTIONS inputs in all, on all cores (libFuzzer's
#       -fork), starting from its committed seed corpus in
#       fuzz/corpus/TARGET/. What the run found that covers something new is
#       merged into that corpus (minimised with -merge=1: only inputs adding
#       features are kept); commit it. Prints, per target, executions,
#       executions per second (in all and per core), coverage and corpus size.
#   scripts/fuzz.sh --check SECONDS
#       The short run of CI: each target for SECONDS on one core, on a copy of
#       its corpus, so that nothing in the repository changes.
#
# Either mode fails when a target finds a fault; the input is kept in
# build/fuzz/findings/. A target's own libFuzzer flags (its input length,
# say) are in fuzz/TARGET.options, one a line.
#
# Environment: VELQUORA_FUZZ_JOBS (parallel jobs, default: every core),
# VELQUORA_FUZZ_CXX (the clang++ to build with).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=grow
runs=
if [[ "${1:-}" == "--check" ]]; then
  mode=check
  shift
elif [[ "${1:-}" == "--runs" ]]; then
  runs=${2:?--runs takes a number of executions}
  shift 2
fi
if [[ -n "${runs}" ]]; then
  seconds=
else
  seconds=${1:-600}
  shift || true
fi
if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  targets=()
  for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "${corpus}")")
  done
fi
jobs=${VELQUORA_FUZZ_JOBS:-$(nproc)}
findings=build/fuzz/findings

# console.h needs std::source_location giving a default argument the caller's
# line, which clang does from 16 on.
fuzz_cxx=${VELQUORA_FUZZ_CXX:-}
if [[ -z "${fuzz_cxx}" ]]; then
  for candidate in clang++-16 clang++; do
    if command -v "${candidate}" >/dev/null; then
      fuzz_cxx=${candidate}
      break
    fi
  done
fi
echo "== fuzz build (${fuzz_cxx})"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${fuzz_cxx}" -DVELQUORA_FUZZ=ON -DVELQUORA_TESTS=OFF -DVELQUORA_BENCH=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build/fuzz --target velquora_fuzz_targets -j "${jobs}"

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

# The target's own flags from fuzz/TARGET.options (blank lines and # comments
# skipped), into the array `options`.
read_options() {
  options=()
  local file="fuzz/$1.options"
  [[ -f "${file}" ]] || return 0
  local line
  while IFS= read -r line; do
    line=${line%%#*}
    line=${line//[[:space:]]/}
    [[ -n "${line}" ]] && options+=("${line}")
  done <"${file}"
}

# Keeps what a failed run left for a look, and says where it is.
keep_findings() {
  local target=$1 log=$2
  tail -n 60 "${log}"
  mkdir -p "${findings}"
  local finding
  for finding in "${work}/${target}"-*; do
    [[ -e "${finding}" ]] && cp "${finding}" "${findings}/"
  done
  echo "fuzz target ${target} found a fault; the input is kept in ${findings}/" >&2
}

# "cov: C ft: F" of a corpus, as libFuzzer counts it on loading.
corpus_coverage() {
  local binary=$1 corpus=$2
  "${binary}" "${options[@]}" -runs=0 "${corpus}" 2>&1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' | tail -n 1
}

corpus_size() {
  echo "$(find "$1" -type f | wc -l) inputs, $(find "$1" -type f -printf '%s\n' |
    awk '{ total += $1 } END { print total + 0 }') bytes"
}

check_target() {
  local target=$1 binary=$2 log="${work}/$1.log"
  echo "== fuzz ${target} (${seconds} s)"
  mkdir -p "${work}/${target}"
  cp fuzz/corpus/"${target}"/* "${work}/${target}/"
  if ! "${binary}" "${options[@]}" -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="${work}/${target}-" "${work}/${target}" \
    >"${log}" 2>&1; then
    keep_findings "${target}" "${log}"
    return 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)|DONE' "${log}" || true
  echo "corpus: $(corpus_size "${work}/${target}")"
}

grow_target() {
  local target=$1 binary=$2 log="${work}/$1.log" found="${work}/$1.new"
  local until=(-max_total_time="${seconds}")
  [[ -n "${runs}" ]] && until=(-runs="${runs}")
  echo "== fuzz ${target} (${seconds:+${seconds} s}${runs:+${runs} executions}, ${jobs} jobs)"
  mkdir -p "${found}"
  # New inputs go to the first folder; the committed corpus is only read.
  if ! "${binary}" "${options[@]}" -fork="${jobs}" "${until[@]}" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="${work}/${target}-" "${found}" "fuzz/corpus/${target}" \
    >"${log}" 2>&1; then
    keep_findings "${target}" "${log}"
    return 1
  fi
  # The last status line of the fork mode: "#RUNS: cov: C ft: F corp: N exec/s E ... time: Ts".
  local status runs elapsed
  status=$(grep -E '^#[0-9]+: cov:' "${log}" | tail -n 1)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"${status}")
  elapsed=$(sed -E 's/.* time: ([0-9]+)s.*/\1/' <<<"${status}")
  ((elapsed > 0)) || elapsed=1
  local merged
  merged=$("${binary}" "${options[@]}" -merge=1 "fuzz/corpus/${target}" "${found}" 2>&1 |
    grep -E '^MERGE-OUTER: [0-9]+ new files' || true)
  echo "executions: ${runs} in ${elapsed} s, $((runs / elapsed)) per second," \
    "$((runs / elapsed / jobs)) per second per job"
  echo "coverage: $(corpus_coverage "${binary}" "fuzz/corpus/${target}")"
  echo "merged: ${merged#MERGE-OUTER: }"
  echo "corpus: $(corpus_size "fuzz/corpus/${target}")"
}

failed=0
for target in "${targets[@]}"; do
  binary=build/fuzz/fuzz/${target}
  [[ -x "${binary}" ]] || {
    echo "no fuzz target ${target}" >&2
    exit 2
  }
  read_options "${target}"
  if [[ "${mode}" == check ]]; then
    check_target "${target}" "${binary}" || exit 1
  else
    grow_target "${target}" "${binary}" || failed=1
  fi
done
exit "${failed}"
