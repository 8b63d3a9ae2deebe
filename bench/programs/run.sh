#!/bin/sh
# Times the real programs from build/dist under a virtual X display of its own: start-up to the
# first page's download-complete, new tabs to their titles, and resident memory with 1 and 10
# tabs. Run on demand after ./scripts/build.sh; options go to measure.py (--runs, --tabs, --dist).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$here/measure.py" "$@"
