#!/usr/bin/env bash
# Installs what is needed, builds, and starts Qelm from the program folder with the shipped
# default skin and start page. Extra arguments go to Qelm (for example an address to open).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
if [ ! -x build/dist/Qelm ]; then
  echo "run: the build finished, but Qelm is not part of it yet (build/dist/ holds what exists)."
  exit 0
fi
exec build/dist/Qelm "$@"
