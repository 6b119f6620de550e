#!/usr/bin/env bash
# cmake --install --strip into a temporary DESTDIR gives exactly the program,
# in the build's CMAKE_INSTALL_BINDIR, its manual compressed as Debian
# expects, and the three shell completions, no more: the
# copyright file and the changelog are the package's. An optimised build's
# program names no folder it was built in.
# Usage: install_tree.sh BUILD_DIR MANUAL EXPECTED_VERSION BINDIR SOURCE_DIR CHECK_PATHS(ON|OFF)
source "$(dirname "$0")/lib.sh"
build=$1 manual=$2 version=$3 bindir=$4 source=$5 check_paths=$6
root=${work}/root

install_into "${build}" "${root}" --strip || { fail "cmake --install failed"; finish; }

expected=$(sort <<EXPECTED
usr/${bindir}/velquora
usr/share/man/man6/velquora.6.gz
usr/share/bash-completion/completions/velquora
usr/share/zsh/vendor-completions/_velquora
usr/share/fish/vendor_completions.d/velquora.fish
EXPECTED
)
actual=$(cd "${root}" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ ${actual} == "${expected}" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "${expected}") <(echo "${actual}"))"

binary=${root}/usr/${bindir}/velquora
[[ -x ${binary} ]] || fail "${bindir}/velquora is not executable"
[[ $("${binary}" --version </dev/null | head -n 1) == "velquora ${version}" ]] ||
  fail "the installed binary does not answer --version with ${version}"

# gzip -9n: the manual comes back byte for byte, and the header carries no
# file name (flag byte 0) and no time stamp (four zero bytes), so that two
# builds of one source give the same package.
gz=${root}/usr/share/man/man6/velquora.6.gz
if gzip -t "${gz}"; then
  header=$(od -An -tx1 -j3 -N5 "${gz}" | tr -d ' \n')
  [[ ${header} == 0000000000 ]] || fail "the manual's gzip header has a name or time stamp (${header})"
  cmp -s <(gzip -dc "${gz}") "${manual}" || fail "the installed manual differs from ${manual}"
else
  fail "the installed manual is not valid gzip"
fi

# Two builds from two folders give the same bytes only when neither folder's
# name is in them. (A sanitizer's instrumentation keeps the source paths.)
if [[ ${check_paths} == ON ]]; then
  for folder in "${source}" "$(cd "${build}" && pwd)"; do
    grep -aqF "${folder}/" "${binary}" &&
      fail "the installed binary names ${folder}: $(grep -aoF "${folder}/" "${binary}" | head -n 1)..."
  done
fi

finish
