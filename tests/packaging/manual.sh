#!/usr/bin/env bash
# The manual page lints clean with groff (and with mandoc when installed) and
# has the sections and the NAME line that man-db's index needs.
# Usage: manual.sh MANUAL
source "$(dirname "$0")/lib.sh"
manual=$1
need_tool groff

groff -man -ww -z "${manual}" 2>"${work}/groff" || fail "groff failed"
[[ -s ${work}/groff ]] && fail "groff warnings: $(cat "${work}/groff")"

if command -v mandoc >/dev/null 2>&1; then
  mandoc -T lint -W style "${manual}" >"${work}/mandoc" 2>&1 ||
    fail "mandoc lint: $(cat "${work}/mandoc")"
else
  echo "note: mandoc is not installed; only groff checked the manual"
fi

# whatis and apropos read the NAME section through lexgrog.
if command -v lexgrog >/dev/null 2>&1; then
  lexgrog "${manual}" | grep -q 'velquora - ' || fail "lexgrog cannot read the NAME section"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT DIAGNOSTICS 'EXIT STATUS' FILES AUTHORS \
    COPYRIGHT; do
  grep -qx "\\.SH \"\\?${section}\"\\?" "${manual}" || fail "no ${section} section"
done

# Rendered as man does for an 80-column terminal (78 columns of text), no
# line, the literal examples included, runs past column 80.
groff -man -Tascii -rLL=78n -P-cbou "${manual}" 2>/dev/null | expand >"${work}/rendered"
awk 'length > 80 { bad = 1; print "overlong: " $0 } END { exit bad }' "${work}/rendered" >&2 ||
  fail "rendered lines longer than 80 columns"

finish
