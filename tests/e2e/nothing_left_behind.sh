#!/usr/bin/env bash
# The first and the last of the end-to-end tests.
#
# start: makes the sessions' folder and notes what the temporary folders
# (/tmp, its X sockets' folder, and TMPDIR when it is elsewhere) hold.
#
# check: every session removes its folder (its tmux socket and files) when it
# ends, or its watchdog does when the test was killed, so the sessions' folder
# must be empty. Anything left is listed, its tmux server stopped and the
# folder removed, so that the next run starts clean, and the test fails. The
# programs the tests start (emulators, an X server, spoolers) are pointed at
# the tests' own folders; whatever of this user's they put in the temporary
# folders all the same is listed too, and fails the test. It is left in
# place: another program of the same user's may have made it meanwhile (on
# a machine where several runs share one account, another run's).
#
# Usage: nothing_left_behind.sh start|check SESSIONS_FOLDER LISTING
set -uo pipefail
mode=$1 folder=$2 listing=$3

# What this user has in them: other users' files are none of the tests'.
# The X sockets' folder itself is the system's, made by the first X server
# and kept.
temporary_entries() {
  local where
  for where in /tmp /tmp/.X11-unix "${TMPDIR:-/tmp}"; do
    [[ -d ${where} ]] && find "${where}" -mindepth 1 -maxdepth 1 -user "$(id -u)" -print 2>/dev/null
  done | grep -vx /tmp/.X11-unix | sort -u
}

if [[ ${mode} == start ]]; then
  mkdir -p "${folder}" || exit 1
  temporary_entries >"${listing}"
  exit 0
fi

status=0
if [[ ! -d ${folder} ]]; then
  echo "no end-to-end test ran (no ${folder})"
else
  # A killed test's watchdog acts within moments of its end: give it 5 s.
  for ((tries = 0; tries < 100; tries++)); do
    [[ -z $(ls -A "${folder}") ]] && break
    sleep 0.05
  done
  if [[ -n $(ls -A "${folder}") ]]; then
    echo "FAIL: the end-to-end tests left behind:"
    find "${folder}" -mindepth 1 -maxdepth 2 | sort
    while IFS= read -r -d '' socket; do
      tmux -S "${socket}" kill-server 2>/dev/null
    done < <(find "${folder}" -type s -print0)
    rm -rf "${folder}"
    status=1
  else
    rmdir "${folder}"
    echo "no tmux socket and no file left behind"
  fi
fi

if [[ -f ${listing} ]]; then
  # Tests of other labels may still be running, with working folders of
  # their own that go when they end, and compilers come and go: only what
  # is new now and still there 20 s later counts.
  left=$(comm -13 "${listing}" <(temporary_entries))
  for ((tries = 0; tries < 200 && ${#left}; tries++)); do
    sleep 0.1
    left=$(comm -12 <(echo "${left}") <(temporary_entries))
  done
  if [[ -n ${left} ]]; then
    echo "FAIL: new in the temporary folders since the first end-to-end test:"
    while IFS= read -r entry; do
      ls -ld "${entry}" 2>/dev/null || echo "${entry}"
    done <<<"${left}"
    status=1
  else
    echo "nothing new in /tmp"
  fi
  rm -f "${listing}"
fi
exit "${status}"
