#!/bin/sh
# Times the real programs from build/dist under a virtual X display of its own: launch to the
# page's title on the window (median, 90th percentile and the steps between), new tabs to their
# titles, and memory (RSS, PSS) of Qelm, Skiff and the whole tree with 1 and 10 tabs. Run on
# demand after ./scripts/build.sh; options go to measure.py (--runs, --tabs, --window,
# --no-compositing, --dist); QELM_BENCH_SCREEN sets the display's size (default 1280x1024).
# With --newtab first, newtab.py instead: a target=_blank link's new tab against the same page
# typed into a new tab (--runs, --dist, --vs DIST for a second program folder in turn).
# With --find first, findpage.py: "a" typed in the find bar of a 3 MB and a 12 MB page (--sizes,
# --dist): the time to the counter, the engine's memory growth and the page's own longest stall.
# With --hidden first, hidden.py: tabs behind the one on show beside MiniBrowser in the same run
# (a hidden tab's frames, ten animated tabs' CPU, ten heavy tabs' memory; --runs, --tabs, --dist).
# With --floor first, floor.py: one plain tab's memory process by process beside surf's, and a
# bare GTK 3 window's as the floor of a shell process (--runs, --dist, --surf).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
export QELM_BENCH_SCREEN="${QELM_BENCH_SCREEN:-1280x1024}"
script=measure.py
if [ "${1:-}" = "--newtab" ]; then
  script=newtab.py
  shift
elif [ "${1:-}" = "--find" ]; then
  script=findpage.py
  shift
elif [ "${1:-}" = "--hidden" ]; then
  script=hidden.py
  shift
elif [ "${1:-}" = "--switch" ]; then
  shift
  exec python3 "$here/switch.py" "$@"
elif [ "${1:-}" = "--floor" ]; then
  script=floor.py
  shift
fi
exec xvfb-run -a -s "-screen 0 ${QELM_BENCH_SCREEN}x24 -noreset" python3 "$here/$script" "$@"
