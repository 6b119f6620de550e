#!/usr/bin/env bash
# A release is one version everywhere: project(), the manual's title line, the
# first entry of NEWS and of debian/changelog, whose versions are NEWS's,
# newest first; the changelog's date (the package's SOURCE_DATE_EPOCH) is not
# in the future, or the files built after it would keep their own times and no
# two builds would be the same; debian/copyright carries LICENSE's holder and
# terms.
# Usage: release.sh SOURCE_DIR EXPECTED_VERSION
source "$(dirname "$0")/lib.sh"
source=$1 version=$2
news=${source}/NEWS changelog=${source}/debian/changelog copyright=${source}/debian/copyright

news_versions=$(sed -n 's/^velquora \([0-9][0-9.]*\) ([0-9-]*)$/\1/p' "${news}")
changelog_versions=$(sed -n 's/^velquora (\([^)]*\)) .*/\1/p' "${changelog}")
[[ $(head -n 1 <<<"${news_versions}") == "${version}" ]] ||
  fail "NEWS begins with '$(head -n 1 "${news}")', not version ${version}"
[[ ${changelog_versions} == "${news_versions}" ]] ||
  fail "debian/changelog's versions ($(echo ${changelog_versions})) are not NEWS's ($(echo ${news_versions}))"
[[ $(sort -rV <<<"${news_versions}") == "${news_versions}" ]] || fail "NEWS is not newest first"

grep -q "^\.TH VELQUORA 6 [0-9-]* \"velquora ${version}\"" "${source}/doc/velquora.6" ||
  fail "the manual's title line names no version ${version}: $(grep '^\.TH' "${source}/doc/velquora.6")"

released=$(sed -n '0,/^ -- /s/^ -- .*>  //p' "${changelog}")
epoch=$(date -d "${released}" +%s) || fail "debian/changelog's date '${released}' cannot be read"
((epoch <= $(date +%s))) || fail "debian/changelog's date ${released} is in the future"

holder=$(sed -n 's/^Copyright (c) //p' "${source}/LICENSE")
grep -qx "Copyright: ${holder}" "${copyright}" || fail "debian/copyright does not name '${holder}'"
terms=$(sed -n '/^Permission/,$p' "${source}/LICENSE" | sed 's/^$/./; s/^/ /')
[[ $(sed -n '/^License: Expat$/,$p' "${copyright}" | tail -n +2) == *"${terms}" ]] ||
  fail "debian/copyright's licence text is not LICENSE's"

finish
