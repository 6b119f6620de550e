#!/usr/bin/env bash
# One comparison, end to end, run by the binary that `cmake --install` puts
# in place rather than the one in the build tree: proves that the installed
# program needs nothing from the build tree.
# Usage: installed_e2e.sh BUILD_DIR BINDIR [E2E_PROGRAM_TEST]
#   E2E_PROGRAM_TEST: the tmux harness's e2e_program_test binary.
source "$(dirname "$0")/lib.sh"
build=$1 bindir=$2 harness=${3:-}
need_tool tmux

install_into "${build}" "${work}/root" || { fail "cmake --install failed"; finish; }
installed=${work}/root/usr/${bindir}/velquora

# The harness runs the binary named by VELQUORA_BINARY in its environment.
if [[ ! -x ${harness} ]]; then
  echo "SKIP: no end-to-end harness was built"
  exit 77
fi
VELQUORA_BINARY=${installed} "${harness}" \
  --gtest_filter='ProgramTest.DialogRowsAndWorkedExampleReport' || fail "comparison in tmux failed"

finish
