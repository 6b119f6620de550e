#!/usr/bin/env bash
# Copies the source tree (what git tracks or would track, when this is a git
# checkout; otherwise all but build products) into FOLDER, made if missing:
# the tree a package build starts from.
# Usage: scripts/copy-source.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
if git -C "${root}" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "${root}" ls-files -z --cached --others --exclude-standard |
    tar -C "${root}" --null -T - -c | tar -x -C "$1"
else
  tar -C "${root}" --exclude=./build --exclude='./obj-*' --exclude=./debian/velquora \
    --exclude=./debian/.debhelper -c . | tar -x -C "$1"
fi
