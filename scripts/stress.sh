#!/usr/bin/env bash
# Runs the unit and end-to-end tests again and again as a loaded machine runs
# them: ctest at -j twice the processors, beside a CPU hog that keeps every
# processor busy all the while, and reports how often each test failed. A test
# that depends on how fast a child starts or ends, or on a quiet machine,
# fails here sooner or later.
# Usage: scripts/stress.sh [RUNS] [BUILD_FOLDER]   (5 runs of build/default)
#   The build must be made first (cmake --build --preset default). The
#   processors are those this script may use (nproc): `taskset -c 0-3 bash
#   scripts/stress.sh` stresses four and leaves the rest of a shared machine
#   alone. Exits with status 1 when any test failed in any run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build/default}
[[ -f ${build}/CTestTestfile.cmake ]] || { echo "stress: no build in ${build}" >&2; exit 2; }
processors=$(nproc)
jobs=$((2 * processors))
log_folder=${build}/stress
rm -rf "${log_folder}"
mkdir -p "${log_folder}"

hogs=()
stop_hogs() {
  if ((${#hogs[@]})); then
    kill "${hogs[@]}" 2>/dev/null || true
    wait "${hogs[@]}" 2>/dev/null || true
  fi
  hogs=()
}
trap stop_hogs EXIT
for ((k = 0; k < processors; k++)); do
  bash -c 'while :; do :; done' &
  hogs+=($!)
done
echo "stress: ${runs} runs of the unit and end-to-end tests of ${build} at -j ${jobs}" \
  "beside ${processors} busy loops on ${processors} processors"

declare -A failed
any=0
for ((run = 1; run <= runs; run++)); do
  log=${log_folder}/run-${run}.log
  started=$(date +%s)
  ctest --test-dir "${build}" -L 'unit|e2e' -j "${jobs}" --timeout 600 --output-on-failure \
    --no-tests=error >"${log}" 2>&1 || true
  summary=$(grep -E '^[0-9]+% tests passed' "${log}" || echo "no summary (see ${log})")
  read -r load _ </proc/loadavg
  echo "run ${run}/${runs}: ${summary} in $(($(date +%s) - started)) s, load average ${load}"
  while IFS= read -r name; do
    failed[${name}]=$((${failed[${name}]:-0} + 1))
    any=1
  done < <(sed -n '/The following tests FAILED:/,$p' "${log}" |
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\([A-Za-z ]*\))$/\1 (\2)/p')
  [[ ${summary} == no\ summary* ]] && any=1
done
stop_hogs

if ((any == 0)); then
  echo "stress: no test failed in ${runs} runs"
  exit 0
fi
echo "stress: failures per test in ${runs} runs (logs in ${log_folder}):"
for name in "${!failed[@]}"; do
  printf '%4d  %s\n' "${failed[${name}]}" "${name}"
done | sort -rn
exit 1
