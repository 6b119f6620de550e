#!/usr/bin/env bash
# Runs after the last end-to-end test: every session removes its folder (its
# tmux socket and files) when it ends, or its watchdog does when the test
# was killed, so the sessions' folder must be empty. Anything left is listed,
# its tmux server stopped and the folder removed, so that the next run starts
# clean, and the test fails.
# Usage: nothing_left_behind.sh SESSIONS_FOLDER
set -uo pipefail
folder=$1
[[ -d ${folder} ]] || { echo "no end-to-end test ran (no ${folder})"; exit 0; }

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
  exit 1
fi
rmdir "${folder}"
echo "no tmux socket and no file left behind"
