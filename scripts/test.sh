#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
# Tests that need a window use this display; the rest do not care. The server picks a free
# display number itself and writes it once it takes connections (-displayfd), so two runs at
# once never race for one number. -noreset: an X server that regenerates when its last client
# leaves refuses connections meanwhile, and between two window tests there may be no client at
# all.
display_dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_dir/number" 2>"$display_dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$display_dir"' EXIT
for _ in $(seq 300); do
  [ -s "$display_dir/number" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$display_dir/log" >&2; echo "test.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_dir/number" ] || { echo "test.sh: Xvfb never took connections" >&2; exit 1; }
export DISPLAY=":$(head -1 "$display_dir/number")"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)" "$@"
