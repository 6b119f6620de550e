#!/usr/bin/env bash
# Installs the Debian packages of the given lists (scripts/packages/NAME.txt,
# one package a line, # for comments) that are not installed yet: with
# apt-get as root, or through sudo. Says what it installs; refuses, with the
# command to run, when it can do neither.
# Usage: scripts/install-packages.sh LIST...   (build, test)
set -euo pipefail
lists=$(cd "$(dirname "$0")/packages" && pwd)

wanted=()
for list in "$@"; do
  [[ -f ${lists}/${list}.txt ]] || { echo "install-packages: no list ${list}.txt" >&2; exit 2; }
  while read -r package _; do
    [[ -z ${package} || ${package} == \#* ]] || wanted+=("${package}")
  done <"${lists}/${list}.txt"
done

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "${package}" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("${package}")
done
((${#missing[@]})) || exit 0

command=(apt-get install -y --no-install-recommends "${missing[@]}")
if ! command -v apt-get >/dev/null 2>&1; then
  echo "velquora: missing packages: ${missing[*]}; this is no Debian system (no apt-get):" \
    "install their equivalents by hand" >&2
  exit 1
fi
if ((EUID == 0)); then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
else
  echo "velquora: missing packages: ${missing[*]}" >&2
  echo "velquora: cannot install them: not root and no sudo; as root, run:" \
    "apt-get update && ${command[*]}" >&2
  exit 1
fi
echo "velquora: installing with apt-get: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" "${command[@]}"
