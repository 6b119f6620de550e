#!/usr/bin/env bash
# The command line: -h/--help and -V/--version on stdout with status 0, anything
# else refused on stderr with status 2, all without a terminal and without
# touching one when there is.
# Usage: command_line.sh BINARY EXPECTED_VERSION MANUAL LICENSE
source "$(dirname "$0")/lib.sh"
binary=$1 version=$2 manual=$3 license=$4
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
grep -qx 'Usage: velquora \[OPTION\]\.\.\.' "${out}" || fail "--help has no usage line"
for word in -h --help -V --version VELQUORA_PRINTER /dev/lp0 '|COMMAND' 'velquora(6)'; do
  grep -qF -- "${word}" "${out}" || fail "--help does not mention ${word}"
done
# Every option that --help offers is documented in the manual too.
options=$(sed -n 's/^  \(-[a-zA-Z]\), \(--[a-z-]*\) .*/\1 \2/p' "${out}")
[[ -n ${options} ]] || fail "--help lists no options as '  -x, --name'"
for option in ${options}; do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"${option}")" "${manual}" ||
    fail "the manual does not document ${option}"
done
help_text=$(cat "${out}")

run --version
expect_status 0 "--version"
[[ -s ${err} ]] && fail "--version wrote to stderr: $(cat "${err}")"
copyright=$(sed -n 's/^Copyright (c) //p' "${license}")
expected_version="velquora ${version}
Copyright (C) ${copyright}
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law."
[[ $(cat "${out}") == "${expected_version}" ]] ||
  fail "--version printed:"$'\n'"$(cat "${out}")"$'\n'"expected:"$'\n'"${expected_version}"
version_text=$(cat "${out}")

# Informational command lines: the first of -h/-V decides, wherever it
# stands, in short or long form, a long one cut short included.
while IFS='|' read -r args text; do
  read -r -a argv <<<"${args}"
  run "${argv[@]}"
  expect_status 0 "velquora ${args}"
  [[ -s ${err} ]] && fail "velquora ${args}: wrote to stderr: $(cat "${err}")"
  expected=${help_text}
  [[ ${text} == version ]] && expected=${version_text}
  [[ $(cat "${out}") == "${expected}" ]] || fail "velquora ${args}: did not print the ${text}"
done <<'CASES'
-h|help
-V|version
--h|help
--vers|version
--version --help|version
--help --version|help
-hV|help
-Vh|version
-V --bogus|version
name --help|help
CASES

# Refused command lines: one line naming the offending word as getopt_long
# words it (a word that is no command with every command, COMMANDS below,
# and the one meant), then the pointer to --help, on stderr; status 2,
# nothing on stdout.
commands='(commands: chart, compare, cycles, day)'
while IFS='|' read -r args message; do
  message=${message//COMMANDS/${commands}}
  read -r -a argv <<<"${args}"
  ((${#argv[@]})) || argv=("")
  run "${argv[@]}"
  expect_status 2 "velquora ${args:-''}"
  [[ -s ${out} ]] && fail "velquora ${args}: wrote to stdout"
  expected="velquora: ${message}
Try 'velquora --help' for more information."
  [[ $(cat "${err}") == "${expected}" ]] ||
    fail "velquora ${args:-''}: stderr was:"$'\n'"$(cat "${err}")"$'\n'"expected:"$'\n'"${expected}"
done <<'CASES'
--bogus|unrecognized option '--bogus'
--HELP|unrecognized option '--HELP'
--=x|unrecognized option '--=x'
-x|invalid option -- 'x'
-xh|invalid option -- 'x'
--help=yes|option '--help' doesn't allow an argument
--vers=1|option '--version' doesn't allow an argument
--bogus --help|unrecognized option '--bogus'
-|unknown command '-' COMMANDS
name|unknown command 'name' COMMANDS
name other|unknown command 'name' COMMANDS
-- --help|unknown command '--help' COMMANDS
|unknown command '' COMMANDS
cycle Ann 9/15/43|unknown command 'cycle'; did you mean 'cycles'? COMMANDS
CASES

# A help text that cannot be written is an error, not a silent success.
status=0
timeout 10 "${binary}" --help </dev/null >/dev/full 2>"${err}" || status=$?
expect_status 1 "--help >/dev/full"
grep -q '^velquora: ' "${err}" || fail "--help >/dev/full: no message on stderr"

# Without any arguments (or only the end of the options) and without a
# terminal the program refuses to start.
for args in "" "--"; do
  run ${args}
  expect_status 1 "velquora ${args}: no terminal"
  [[ -s ${out} ]] && fail "velquora ${args}: no terminal: wrote to stdout"
  [[ $(cat "${err}") == "velquora: needs a terminal" ]] ||
    fail "velquora ${args}: no terminal: expected 'velquora: needs a terminal', got: $(cat "${err}")"
done

# On a real terminal the informational options leave it exactly as found:
# same settings, and no control sequence written (no clearing, no modes).
if command -v script >/dev/null 2>&1; then
  script -qec "stty -g; '${binary}' --version; stty -g" /dev/null </dev/null >"${out}" 2>&1 || true
  tr -d '\r' <"${out}" >"${out}.lf"
  [[ $(sed -n 1p "${out}.lf") == "$(tail -n 1 "${out}.lf")" ]] ||
    fail "--version changed the terminal settings"
  [[ $(sed -n 2p "${out}.lf") == "velquora ${version}" ]] ||
    fail "--version on a terminal printed: $(cat "${out}.lf")"
  grep -q $'\e' "${out}" && fail "--version wrote control sequences to the terminal"
fi

finish
