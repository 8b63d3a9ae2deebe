#!/bin/sh
# Times the real Upgrade from build/dist under a virtual X display of its own, on a loopback
# server: start to window mapped, a 64 MiB installer from job to started, peak resident memory
# against idle, and the progress posts. Options go to upgrade.py (--runs, --mib, --dist).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "upgrade.sh: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" python3 "$here/upgrade.py" "$@"
