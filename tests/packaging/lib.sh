# Helpers shared by the packaging tests; sourced, not run.
# Every test works in its own temporary folder, removed on exit.

set -euo pipefail

failures=0
work=$(mktemp -d "${TMPDIR:-/tmp}/velquora-packaging.XXXXXX")
trap 'rm -rf "${work}"' EXIT

# Records a failure and goes on, so that one run reports every problem.
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Exits with the verdict; ctest reads the status.
finish() {
  if ((failures)); then
    echo "${failures} check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# Test runners for tools that may be missing; 77 is ctest's skip status here.
need_tool() {
  command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }
}

# Installs the build tree into DESTDIR with the /usr prefix a package uses;
# more arguments go to cmake --install (--strip).
install_into() {
  local build=$1 destdir=$2
  shift 2
  DESTDIR=${destdir} cmake --install "${build}" --prefix /usr "$@" >"${work}/install.log" 2>&1 ||
    { cat "${work}/install.log" >&2; return 1; }
}
