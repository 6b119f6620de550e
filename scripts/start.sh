#!/usr/bin/env bash
# From a bare Debian 12 to the running program: installs what building needs
# when it is missing (scripts/packages/build.txt), builds the program alone,
# optimised (build/app), and starts it with the arguments given. Everything
# it says of its own (the installs, the configure step, the build) goes to
# standard error, so that standard output is the program's alone
# (`bash scripts/start.sh compare --json ... | jq` works from the first run).
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
bash scripts/install-packages.sh build
cmake --preset app
cmake --build --preset app
exec 1>&3 3>&-
exec ./build/app/src/velquora "$@"
