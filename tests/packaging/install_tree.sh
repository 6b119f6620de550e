#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR gives exactly the program, its
# manual compressed as Debian expects, the two package documents and the
# shell completions.
# Usage: install_tree.sh BUILD_DIR MANUAL EXPECTED_VERSION
source "$(dirname "$0")/lib.sh"
build=$1 manual=$2 version=$3
root=${work}/root

install_into "${build}" "${root}" || { fail "cmake --install failed"; finish; }

expected='usr/bin/velquora
usr/share/bash-completion/completions/velquora
usr/share/doc/velquora/changelog.gz
usr/share/doc/velquora/copyright
usr/share/fish/vendor_completions.d/velquora.fish
usr/share/man/man6/velquora.6.gz
usr/share/zsh/vendor-completions/_velquora'
actual=$(cd "${root}" && find . -type f -o -type l | sed 's|^\./||' | sort)
[[ ${actual} == "${expected}" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "${expected}") <(echo "${actual}"))"

[[ -x ${root}/usr/bin/velquora ]] || fail "bin/velquora is not executable"
[[ $("${root}/usr/bin/velquora" --version </dev/null | head -n 1) == "velquora ${version%.*}" ]] ||
  fail "the installed binary does not answer --version"

# gzip -9n: the manual comes back byte for byte, and the header carries no
# file name (flag byte 0) and no time stamp (four zero bytes), so that two
# builds of one source give the same package.
for gz in usr/share/man/man6/velquora.6.gz usr/share/doc/velquora/changelog.gz; do
  gzip -t "${root}/${gz}" || { fail "${gz} is not valid gzip"; continue; }
  header=$(od -An -tx1 -j3 -N5 "${root}/${gz}" | tr -d ' \n')
  [[ ${header} == 0000000000 ]] || fail "${gz}: gzip header has a name or time stamp (${header})"
done
cmp -s <(gzip -dc "${root}/usr/share/man/man6/velquora.6.gz") "${manual}" ||
  fail "the installed manual differs from ${manual}"
# The changelog names the version being installed.
gzip -dc "${root}/usr/share/doc/velquora/changelog.gz" | head -n 1 | grep -qF "velquora (${version})" ||
  fail "the changelog's first entry is not version ${version}"

finish
