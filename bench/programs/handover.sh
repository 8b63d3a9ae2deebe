#!/bin/sh
# Times the shell's hand-over to the updater from build/dist under a virtual X display of its own,
# on a loopback configuration server: the click on 升级 to the Upgrade window mapped and to Qelm's
# exit. Options go to handover.py (--runs, --dist).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool pgrep python3; do
  command -v "$tool" >/dev/null || { echo "handover.sh: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" python3 "$here/handover.py" "$@"
