#!/usr/bin/env python3
"""Times a skin change in the real programs: from the "使 用" click in the skin chooser to the
shell's and the page host's "skin" trace lines (goal < 500 ms each), switching between the two
shipped skins. Needs an X display: xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" python3 skinchange.py
[--runs N] [--dist build/dist]. Uses measure.py's trace and process helpers."""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

SKINS = ["Default", "深蓝"]  # listed in this order by the chooser


def click(x, y):
    measure.xdotool("mousemove", str(x), str(y), "click", "1")


def change(shell, window, target):
    g = measure.geometry(window)
    click(g["X"] + 659, g["Y"] + 16)  # the skin button
    chooser = measure.window_of("换肤界面", 10)
    if not chooser:
        raise RuntimeError("no skin chooser")
    time.sleep(0.3)
    c = measure.geometry(chooser)
    click(c["X"] + 8 + 15 + 315 * target + 150, c["Y"] + 63 + 20 + 70)
    time.sleep(0.2)
    before = len([e for e in measure.read_trace(shell.trace) if e[1] == "skin"])
    at = time.monotonic() * 1000.0
    click(c["X"] + 483 + 38, c["Y"] + 462 + 10)
    end = time.monotonic() + 10
    while time.monotonic() < end:
        lines = [e for e in measure.read_trace(shell.trace) if e[1] == "skin"][before:]
        if len(lines) >= 2:
            return lines[0][0] - at, lines[1][0] - at
        time.sleep(0.01)
    raise RuntimeError("the skin change was not traced by both programs")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=6)
    ap.add_argument("--dist", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "dist"))
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="skinchange-")
    try:
        dist = os.path.join(work, "dist")
        shutil.copytree(os.path.abspath(args.dist), dist,
                        ignore=shutil.ignore_patterns("WebCache", "WebData", "User.ini", "Recent.ini"))
        trace = os.path.join(work, "trace.txt")
        shell = measure.Shell(dist, "", trace)
        try:
            if not measure.wait_event(trace, lambda e: e[1] == "login", 30):
                raise RuntimeError("no login")
            window = measure.window_of(measure.SHELL_CAPTION, 20)
            time.sleep(1)
            qelm, skiff = [], []
            for i in range(args.runs):
                a, b = change(shell, window, 1 - i % 2)  # 深蓝, Default, ...
                qelm.append(a)
                skiff.append(b)
                time.sleep(0.5)
            print("skin change, click to trace, ms over %d runs:" % args.runs)
            print("  Qelm  median %.0f  max %.0f" % (statistics.median(qelm), max(qelm)))
            print("  Skiff median %.0f  max %.0f" % (statistics.median(skiff), max(skiff)))
        finally:
            shell.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
