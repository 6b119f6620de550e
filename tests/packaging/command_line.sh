#!/usr/bin/env bash
# The command line: --help and --version on stdout with status 0, anything else
# refused on stderr with status 2, all without a terminal and without touching
# one when there is.
# Usage: command_line.sh BINARY EXPECTED_VERSION MANUAL
source "$(dirname "$0")/lib.sh"
binary=$1 version=$2 manual=$3
out=${work}/out err=${work}/err

# Runs the binary with stdin from /dev/null and both outputs in files, in a new
# session so that it has no controlling terminal to fall back on.
run() {
  status=0
  timeout 10 setsid -w "${binary}" "$@" </dev/null >"${out}" 2>"${err}" || status=$?
}

expect_status() {
  [[ ${status} == "$1" ]] || fail "$2: exit status ${status}, expected $1"
}

run --help
expect_status 0 "--help"
[[ -s ${err} ]] && fail "--help wrote to stderr: $(cat "${err}")"
grep -q '^Usage: velquora$' "${out}" || fail "--help has no usage line"
for word in --help --version VELQUORA_PRINTER /dev/lp0 '|COMMAND' 'velquora(6)'; do
  grep -qF -- "${word}" "${out}" || fail "--help does not mention ${word}"
done
# Every option that --help offers is documented in the manual too.
for option in $(grep -o -- '--[a-z]*' "${out}" | sort -u); do
  grep -qF -- "\\-\\-${option#--}" "${manual}" || fail "the manual does not document ${option}"
done
help_text=$(cat "${out}")

run --version
expect_status 0 "--version"
[[ -s ${err} ]] && fail "--version wrote to stderr: $(cat "${err}")"
[[ $(sed -n 1p "${out}") == "velquora ${version}" ]] ||
  fail "--version first line is '$(sed -n 1p "${out}")', expected 'velquora ${version}'"
[[ $(wc -l <"${out}") == 2 && -n $(sed -n 2p "${out}") ]] ||
  fail "--version should be the version line and one line of description"

# Refused command lines: each names the offending word and then gives the usage.
while IFS='|' read -r offending args; do
  read -r -a argv <<<"${args}"
  ((${#argv[@]})) || argv=("")
  run "${argv[@]}"
  expect_status 2 "velquora ${args:-''}"
  [[ -s ${out} ]] && fail "velquora ${args}: wrote to stdout"
  head -n 1 "${err}" | grep -qF -- "velquora: " || fail "velquora ${args}: no 'velquora: ' message"
  head -n 1 "${err}" | grep -qF -- "'${offending}'" ||
    fail "velquora ${args}: message '$(head -n 1 "${err}")' does not name '${offending}'"
  [[ $(tail -n +2 "${err}") == "${help_text}" ]] || fail "velquora ${args}: usage missing on stderr"
done <<'CASES'
--bogus|--bogus
-h|-h
--HELP|--HELP
--help=yes|--help=yes
-|-
name|name
extra|--help extra
--help|--version --help
|
CASES

# A help text that cannot be written is an error, not a silent success.
status=0
timeout 10 "${binary}" --help </dev/null >/dev/full 2>"${err}" || status=$?
expect_status 1 "--help >/dev/full"
grep -q '^velquora: ' "${err}" || fail "--help >/dev/full: no message on stderr"

# Without any arguments and without a terminal the program refuses to start.
run
expect_status 1 "no terminal"
[[ -s ${out} ]] && fail "no terminal: wrote to stdout"
[[ $(wc -l <"${err}") == 1 ]] && grep -q '^velquora: ' "${err}" ||
  fail "no terminal: expected one 'velquora: ' line on stderr, got: $(cat "${err}")"

# On a real terminal the informational options leave it exactly as found:
# same settings, and no control sequence written (no clearing, no modes).
if command -v script >/dev/null 2>&1; then
  script -qec "stty -g; '${binary}' --version; stty -g" /dev/null </dev/null >"${out}" 2>&1 || true
  tr -d '\r' <"${out}" >"${out}.lf"
  [[ $(sed -n 1p "${out}.lf") == "$(sed -n 4p "${out}.lf")" ]] ||
    fail "--version changed the terminal settings"
  [[ $(sed -n 2p "${out}.lf") == "velquora ${version}" ]] ||
    fail "--version on a terminal printed: $(cat "${out}.lf")"
  grep -q $'\e' "${out}" && fail "--version wrote control sequences to the terminal"
fi

finish
