#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
# Tests that need a window use this display; the rest do not care. -noreset: an X server that
# regenerates when its last client leaves refuses connections meanwhile, and between two window
# tests there may be no client at all.
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)" "$@"
