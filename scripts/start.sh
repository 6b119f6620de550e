#!/usr/bin/env bash
# From a bare Debian 12 to the running program: installs what building needs
# when it is missing (scripts/packages/build.txt), builds the program alone,
# optimised (build/app), and starts it with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build
cmake --preset app
cmake --build --preset app
exec ./build/app/src/velquora "$@"
