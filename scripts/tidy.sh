#!/usr/bin/env bash
# Runs clang-tidy, with the checks in .clang-tidy, on every translation unit
# of the program and its tools, as the given build compiles them. Fails on
# any finding. Usage: scripts/tidy.sh [BUILD_FOLDER] (build/default unless
# given; it must have been configured).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
root=$(pwd)
# A file takes seconds; clang-tidy 16 was once seen spinning on a file it
# checks in 7 s, so a file gets this long and then one more try.
seconds_per_file=240

tidy=
for candidate in clang-tidy-16 clang-tidy-17 clang-tidy-18; do
  if command -v "${candidate}" >/dev/null; then
    tidy=${candidate}
    break
  fi
done
if [[ -z ${tidy} ]]; then
  echo "tidy.sh: clang-tidy not found (Debian: apt-get install clang-tidy-16)" >&2
  exit 1
fi
if [[ ! -f ${build}/compile_commands.json ]]; then
  echo "tidy.sh: ${build}/compile_commands.json is missing: configure that build first" >&2
  exit 1
fi

# Tests, benchmarks and fuzz targets are left out: their fixtures trip checks
# meant for product code (magic sizes, deliberate string splits).
mapfile -t files < <(grep -o "\"file\": \"${root}/\(src\|tools\)/[^\"]*\"" \
  "${build}/compile_commands.json" | sed -e 's/^"file": "//' -e 's/"$//' | sort -u)
if ((${#files[@]} == 0)); then
  echo "tidy.sh: no files of src/ or tools/ in ${build}/compile_commands.json" >&2
  exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "${logs}"' EXIT
# Usage: check_file TIDY BUILD SECONDS LOGS FILE. Leaves FILE's output and
# clang-tidy's status (124 when it ran out of time) in LOGS.
check_file() {
  local log=$4/$(printf '%s' "$5" | tr / _)
  local status=0
  for _ in 1 2; do
    status=0
    timeout "$3" "$1" -p "$2" --quiet "$5" >"${log}.out" 2>&1 || status=$?
    ((status == 124)) || break
  done
  echo "${status}" >"${log}.status"
}
export -f check_file
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -I{} bash -c 'check_file "$@"' _ "${tidy}" "${build}" \
    "${seconds_per_file}" "${logs}" {}

failed=0
for file in "${files[@]}"; do
  log=${logs}/$(printf '%s' "${file}" | tr / _)
  status=$(cat "${log}.status")
  ((status == 0)) && continue
  failed=1
  if ((status == 124)); then
    echo "tidy.sh: ${file#"${root}"/}: clang-tidy ran out of time twice" >&2
  else
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "${log}.out" >&2 || true
  fi
done
if ((failed)); then
  echo "tidy.sh: clang-tidy has findings" >&2
  exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} files"
