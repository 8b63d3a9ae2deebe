#!/usr/bin/env bash
# Time to the window with a long history: Qelm started from a copy of the program folder, with
# no Recent.ini and with one of 100 MB (some 870,000 entries), each several times in turn, on an
# X display of its own; prints the seconds from the start until the main window is mapped, and
# until the history is in (the window has taken the entries read).
# Usage: bench/programs/history_start.sh [runs] [dist folder]
set -euo pipefail
RUNS=${1:-3}
DIST=${2:-$(cd "$(dirname "$0")/../.." && pwd)/build/dist}
WORK=$(mktemp -d /tmp/history-start-XXXXXX)
XVFB=
cleanup() { [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
python3 - "$WORK/Recent.ini" <<'PY'
import sys
out = open(sys.argv[1], "wb")
n = size = 0
while size < 100_000_000:
    u = f"http://bench{n % 97}.test/path/{n}?q=x"
    b = f"[{u}]\r\nURL={u}\r\nTitle=测试页面 Page number {n}\r\n".encode("gbk")
    out.write(b); size += len(b); n += 1
PY
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$WORK/display" 2>/dev/null &
XVFB=$!
while ! grep -q . "$WORK/display" 2>/dev/null; do sleep 0.1; done
export DISPLAY=:$(cat "$WORK/display")
one() {  # $1: the Recent.ini to start with, or empty; prints the window's time and the history's
  local d="$WORK/programs"
  rm -rf "$d"; cp -a "$DIST" "$d"
  [ -n "$1" ] && cp "$1" "$d/Recent.ini"
  local start window loaded pid
  : >"$WORK/trace"
  start=$(date +%s.%N)
  (cd "$d" && QELM_TRACE="$WORK/trace" exec ./Qelm >/dev/null 2>&1) & pid=$!
  while ! xdotool search --onlyvisible --name 'Vantri' >/dev/null 2>&1; do sleep 0.02; done
  window=$(date +%s.%N)
  # The history is read on a thread of its own: in when the window has taken the entries read
  # (the trace line; a build that read it before showing the window writes none: "-").
  loaded=
  for _ in $(seq 1500); do
    if grep -q ' history-loaded ' "$WORK/trace"; then loaded=$(date +%s.%N); break; fi
    sleep 0.02
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  printf 'window %.2f s, history in %s s' "$(echo "$window - $start" | bc)" \
    "$([ -n "$loaded" ] && printf '%.2f' "$(echo "$loaded - $start" | bc)" || echo -)"
}
for i in $(seq "$RUNS"); do
  echo "run $i: empty: $(one ""); 100 MB: $(one "$WORK/Recent.ini")"
done
