#!/usr/bin/env python3
"""The find bar on a big page, in the real programs under the X display in $DISPLAY: Qelm opens a
generated page of ordinary text (3 MB and 12 MB by default, "a" in about every sixth letter), the
find bar is opened with Ctrl+F and "a" typed. Prints the time from the key to the counter (from
the page host's trace), the engine processes' memory before and their growth over the 12 s after
(RSS summed, peak), and the page's own timer: its longest stall and how many stalls reached 2 s
(the page reports them to the fixture server every half second).

Run through bench/programs/run.sh --find (which provides a virtual display), or with DISPLAY set.
"""
import argparse
import os
import random
import re
import shutil
import sys
import tempfile
import time

import measure

PAGE_HEAD = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Find page</title>
<script>
let last = performance.now(), worst = 0, over = 0;
setInterval(() => {
  const t = performance.now(), gap = t - last;
  last = t;
  worst = Math.max(worst, gap);
  if (gap >= 2000) over += 1;
}, 50);
setInterval(() => { fetch('/tick?worst=' + Math.round(worst) + '&over=' + over).catch(() => {}); worst = 0; }, 500);
</script></head><body style="font:14px sans-serif">
"""

# 3 MB of these hold about 464,000 "a".
WORDS = ("a banana data alpha canal panama lorem ipsum dolor sit amet table cable paper apart over "
         "the and was that plain cat hat matter an at as bar far jar star radar java saga "
         "the of to in is it on for with not be this from by or you he his her we they").split()

SETTLE_S = 12.0


def write_page(path, size):
    """A page of paragraphs of words to about size bytes; the number of "a" (any case) in its text."""
    rnd = random.Random(size)
    parts, total, matches = [PAGE_HEAD], len(PAGE_HEAD), 0
    while total < size:
        words = " ".join(rnd.choice(WORDS) for _ in range(60))
        para = "<p>" + words + "</p>\n"
        parts.append(para)
        total += len(para)
        matches += words.count("a")
    parts.append("</body></html>\n")
    with open(path, "w") as f:
        f.write("".join(parts))
    return matches


def engine_rss(shell):
    named, _, _ = measure.memory(shell.proc.pid)
    return sum(v[1] for k, v in named.items() if k.startswith("WebKit"))


def ticks_since(start_ms, end_ms):
    """(longest stall ms, stalls of 2 s or more) of the page between start_ms and end_ms: from its
    own reports, and from the gaps between them (a page frozen to the end reports nothing)."""
    worst, over_before, over_last, arrivals = 0, 0, 0, []
    for at, path in list(measure.REQUESTS):
        m = re.match(r"/tick\?worst=(\d+)&over=(\d+)", path)
        if not m:
            continue
        if at < start_ms:
            over_before = over_last = int(m.group(2))
            continue
        if at > end_ms:
            break
        arrivals.append(at)
        worst = max(worst, int(m.group(1)))
        over_last = int(m.group(2))
    stalls = over_last - over_before
    gaps = [b - a for a, b in zip([start_ms] + arrivals, arrivals + [end_ms])]
    worst = max([worst] + [g - 500 for g in gaps])
    if gaps[-1] - 500 >= 2000:
        stalls += 1  # still frozen at the end
    return int(worst), stalls


def one_page(dist, base, work, name, size):
    matches = write_page(os.path.join(work, "pages", name), size)
    folder = os.path.join(work, "dist-" + name)
    shutil.copytree(dist, folder, symlinks=True, ignore=shutil.ignore_patterns("WebData", "WebCache"))
    trace = os.path.join(work, name + ".txt")
    shell = measure.Shell(folder, base + "/" + name, trace)
    try:
        first = measure.wait_event(trace, lambda e: e[1] == "tab-created", 60)
        if not first or not measure.wait_event(
                trace, lambda e: e[1] == "download-complete" and e[2] == first[2], 120):
            raise RuntimeError("the page did not load")
        window = measure.window_of("Find page-" + measure.SHELL_CAPTION)
        if not window:
            raise RuntimeError("no window")
        measure.xdotool("windowactivate", "--sync", window)
        g = measure.geometry(window)
        measure.xdotool("mousemove", str(g["X"] + g["WIDTH"] // 2), str(g["Y"] + g["HEIGHT"] // 2), "click", "1")
        time.sleep(3.0)  # the engine settles, as a user reads the page first
        before = engine_rss(shell)
        measure.xdotool("key", "ctrl+f")
        time.sleep(1.0)
        typed = time.monotonic() * 1000.0
        measure.xdotool("type", "a")
        counted = measure.wait_event(trace, lambda e: e[1] == "find-count" and e[0] >= typed - 1, 60)
        peak = before
        end = time.monotonic() + SETTLE_S
        while time.monotonic() < end:
            peak = max(peak, engine_rss(shell))
            time.sleep(0.2)
        worst, stalls = ticks_since(typed, time.monotonic() * 1000.0)
        return {
            "size": size, "matches": matches,
            "count_ms": counted[0] - typed if counted else None,
            "counter": counted[3] if counted else "none",
            "before": before, "growth": peak - before, "worst": worst, "stalls": stalls,
        }
    finally:
        shell.close()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "dist"))
    parser.add_argument("--sizes", default="3,12", help="page sizes in MB, comma-separated")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display; run bench/programs/run.sh --find")
    dist = os.path.abspath(args.dist)
    if not os.path.exists(os.path.join(dist, "Qelm")):
        sys.exit("Qelm is not built in %s" % dist)
    work = tempfile.mkdtemp(prefix="qelm-find-")
    os.mkdir(os.path.join(work, "pages"))
    server = measure.start_server(os.path.join(work, "pages"))
    base = "http://127.0.0.1:%d" % server.server_address[1]
    try:
        print(dist)
        for mb in args.sizes.split(","):
            r = one_page(dist, base, work, "find%s.html" % mb, int(float(mb) * 1000 * 1000))
            count = "%6.0f ms" % r["count_ms"] if r["count_ms"] is not None else "  none"
            print("  %5.1f MB, %d matches: counter %s (%s); engine %.0f MiB before, +%.0f MiB peak over %.0f s;"
                  " page timer's longest stall %d ms, stalls of 2 s or more: %d" % (
                      r["size"] / 1e6, r["matches"], count, r["counter"], r["before"], r["growth"], SETTLE_S,
                      r["worst"], r["stalls"]))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
