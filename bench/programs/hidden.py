#!/usr/bin/env python3
"""Tabs behind the one on show, beside WebKitGTK's own MiniBrowser in the same run, the browsers
taking turns launch by launch: (1) a tab put behind another: its visibility and its animation
frames in 4 s; (2) ten tabs of a page with one small CSS animation: the whole tree's CPU over
10 s; (3) ten heavy tabs loaded behind the one on show: the median PSS of the web processes and the
whole tree's RSS and PSS; and the median PSS again with every tab drawn on show once first (the
engine keeps a drawn page's memory when it is hidden, as MiniBrowser shows).
Each figure is printed for both browsers with Qelm's as a ratio of MiniBrowser's.

Run through bench/programs/run.sh --hidden [--runs N] [--dist DIR] [--minibrowser PATH]. Pages
come from a local server; a page reports its state to it. Qelm opens the second and later tabs
from the page (a script pop-up opens in a new tab in front, so each page opens the next);
MiniBrowser gets every address on its command line, one tab each (drawn only once shown: the
figure with every tab on show once clicks each tab's label).
"""
import argparse
import http.server
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

# Each page opens the next (?n=k+1) while k < last, so one launch of Qelm makes last tabs.
CHAIN = """<script>var q=new URLSearchParams(location.search),k=+(q.get("n")||1),last=+(q.get("last")||0);
if(k<last)addEventListener("load",function(){setTimeout(function(){
window.open(location.pathname+"?n="+(k+1)+"&last="+last,"_blank");},300);});</script>"""

# Qelm's tabs as MiniBrowser's command line makes them: each opener opens the next in a new tab
# (which comes to the front) and then becomes its page, so every page but the last loads behind.
OPENER = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Opener</title><script>
var q=new URLSearchParams(location.search),k=+q.get("n"),last=+q.get("last"),to=q.get("to");
if(k<last)window.open(location.pathname+"?n="+(k+1)+"&last="+last+"&to="+encodeURIComponent(to),"_blank");
location.replace(to+"?n="+k);</script></head><body></body></html>"""

VIS = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Hidden %(n)s</title>%(chain)s</head>
<body style="margin:0;background:#3060c0"><script>
var frames=0,ticks=0;function frame(){frames++;requestAnimationFrame(frame);}requestAnimationFrame(frame);
setInterval(function(){ticks++;},20);
function report(){fetch("/report?n=%(n)s&state="+document.visibilityState+"&frames="+frames+"&ticks="+ticks+
"&at="+Math.round(performance.now()),{cache:"no-store"});}
document.addEventListener("visibilitychange",report);setInterval(report,250);
</script></body></html>"""

ANIM = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Anim</title>%(chain)s<style>
@keyframes spin{from{transform:rotate(0deg)}to{transform:rotate(360deg)}}
#s{width:40px;height:40px;margin:40px;background:#c03060;animation:spin 2s linear infinite}</style></head>
<body><div id="s"></div><p>One small animation.</p>
<script>addEventListener("load",function(){fetch("/loaded?"+location.search,{cache:"no-store"});});</script>
</body></html>"""


# ---- fixture server --------------------------------------------------------------------------------

LOCK = threading.Lock()
REPORTS = {}  # n -> list of (state, frames, ticks, at)
LOADED = []   # query strings of pages that fired load


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        q = urllib.parse.parse_qs(url.query)
        if url.path == "/report":
            with LOCK:
                REPORTS.setdefault(q["n"][0], []).append(
                    (q["state"][0], int(q["frames"][0]), int(q["ticks"][0]), int(q["at"][0])))
            return self.reply(b"ok", "text/plain")
        if url.path == "/loaded":
            with LOCK:
                LOADED.append(url.query)
            return self.reply(b"ok", "text/plain")
        if url.path == "/opener.html":
            return self.reply(OPENER.encode(), "text/html")
        if url.path in ("/vis.html", "/anim.html"):
            page = VIS if url.path == "/vis.html" else ANIM
            return self.reply((page % {"n": q.get("n", ["1"])[0], "chain": CHAIN}).encode(), "text/html")
        super().do_GET()

    def reply(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def end_headers(self):
        # Every launch loads the pages from the server, not from the engine's cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def write_heavy(folder):
    """The heavy page: 20 pictures of noise (320 x 240) among 200 paragraphs, as the peer bench's."""
    words = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut "
             "labore et dolore magna aliqua enim ad minim veniam quis nostrud exercitation").split()
    rnd = random.Random(1)
    body = []
    for i in range(200):
        if i % 10 == 0:
            k = i // 10
            pixels = [[((x * 3 + k * 37) & 255, (y * 2 + k * 71) & 255, rnd.getrandbits(8)) for x in range(320)]
                      for y in range(240)]
            write_png(os.path.join(folder, "img%02d.png" % k), pixels)
            body.append('<img src="img%02d.png" width="320" height="240">' % k)
        body.append("<p>" + " ".join(rnd.choice(words) for _ in range(60)) + "</p>")
    with open(os.path.join(folder, "heavy.html"), "w") as f:
        f.write('<!doctype html><html><head><meta charset="utf-8"><title>Heavy</title>' + CHAIN +
                '<script>addEventListener("load",function(){fetch("/loaded?"+location.search,{cache:"no-store"});});'
                "</script></head><body><h1>Heavy page</h1>\n" + "\n".join(body) + "\n</body></html>\n")


def write_png(path, pixels):
    import struct
    import zlib
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


# ---- the two browsers ------------------------------------------------------------------------------

class Browser:
    """One launch of a browser on the addresses; close() ends its whole tree."""

    def __init__(self, kind, urls, args, work):
        self.kind = kind
        env = dict(os.environ)
        if kind == "qelm":
            self.dist = os.path.join(work, "dist-%d" % time.monotonic_ns())
            shutil.copytree(args.dist, self.dist, symlinks=True,
                            ignore=shutil.ignore_patterns("WebData", "WebCache", "User.ini", "Recent.ini"))
            env["QELM_TRACE"] = os.path.join(self.dist, "trace.txt")
            argv, cwd = [os.path.join(self.dist, "Qelm"), urls[0]], self.dist
        else:
            self.dist = None
            env["HOME"] = os.path.join(work, "home-%d" % time.monotonic_ns())
            os.makedirs(env["HOME"])
            argv, cwd = [args.minibrowser] + urls, work
        self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def pids(self):
        return measure.tree(self.proc.pid)[0]

    def close(self):
        measure.end_tree(self.proc, [p for p in self.pids() if p != self.proc.pid])
        if self.dist:
            shutil.rmtree(self.dist, ignore_errors=True)


def urls_for(kind, base, path, tabs, behind=False):
    """Every tab's address for MiniBrowser; for Qelm the first page, which opens the others: each
    shown as it opens (the page opens the next once it has loaded), or, behind, each loading
    behind the next one opened."""
    if kind != "qelm":
        return [base + path + "?n=%d" % k for k in range(1, tabs + 1)]
    if behind:
        return [base + "/opener.html?n=1&last=%d&to=%s" % (tabs, urllib.parse.quote(path))]
    return [base + path + "?n=1&last=%d" % tabs]


def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total


def launch_loaded(kind, base, path, args, work, timeout, behind=False):
    """The browser on args.tabs tabs of path, once every one of them has fired load."""
    with LOCK:
        LOADED.clear()
    b = Browser(kind, urls_for(kind, base, path, args.tabs, behind), args, work)
    if not wait_for(lambda: len(LOADED) >= args.tabs, timeout):
        b.close()
        raise RuntimeError("%s: %d of %d tabs loaded" % (kind, len(LOADED), args.tabs))
    return b


def wait_for(pred, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.1)
    return False


# ---- figures ---------------------------------------------------------------------------------------

def hidden_tab(kind, base, args, work):
    """(state of the tab behind, its frames in 4 s, its 20 ms timer's ticks in 4 s)."""
    with LOCK:
        REPORTS.clear()
    b = Browser(kind, urls_for(kind, base, "/vis.html", 2), args, work)
    try:
        if not wait_for(lambda: len(REPORTS) == 2, 60):
            raise RuntimeError("%s: the two pages did not both report" % kind)
        time.sleep(2)
        with LOCK:
            behind = next((n for n, r in REPORTS.items() if r[-1][0] == "hidden"), None)
            if behind is None:
                # Neither says it is hidden: the one behind is the one not shown, the first tab
                # for Qelm (the second opened in front), the second for MiniBrowser.
                behind = "1" if kind == "qelm" else "2"
            first = REPORTS[behind][-1]
        wait_for(lambda: REPORTS[behind][-1][3] - first[3] >= 4000, 20)
        with LOCK:
            last = REPORTS[behind][-1]
        span = max(last[3] - first[3], 1) / 4000.0
        return last[0], (last[1] - first[1]) / span, (last[2] - first[2]) / span
    finally:
        b.close()


def animated_cpu(kind, base, args, work):
    """% of one CPU, the whole tree over 10 s, ten tabs of a small animation loaded."""
    b = launch_loaded(kind, base, "/anim.html", args, work, 90)
    try:
        time.sleep(args.settle)
        pids = b.pids()
        t0, c0 = time.monotonic(), cpu_ticks(pids)
        time.sleep(10)
        pids = b.pids()
        c1, t1 = cpu_ticks(pids), time.monotonic()
        return 100.0 * (c1 - c0) / os.sysconf("SC_CLK_TCK") / (t1 - t0)
    finally:
        b.close()


def show_every_tab(tabs):
    """MiniBrowser's tabs given on its command line are never drawn until shown, where Qelm's
    opened from a page each come to the front once: a click on every tab's label (a notebook
    across the window, 55 pixels down), then the first again, draws each as Qelm's were."""
    window = measure.window_of("Heavy", 10)
    if not window:
        raise RuntimeError("no MiniBrowser window")
    g = measure.geometry(window)
    for i in list(range(1, tabs)) + [0]:
        measure.xdotool("mousemove", str(g["X"] + (2 * i + 1) * g["WIDTH"] // (2 * tabs)), str(g["Y"] + 55), "click", "1")
        time.sleep(1.0)


def heavy_memory(kind, base, args, work, shown=False):
    """(median PSS MiB of the web processes, their number, tree RSS MiB, tree PSS MiB), ten heavy
    tabs loaded behind the one on show; shown: every tab was on show once, drawn."""
    b = launch_loaded(kind, base, "/heavy.html", args, work, 120, behind=not shown)
    try:
        if shown and kind == "minibrowser":
            show_every_tab(args.tabs)
        time.sleep(args.settle)
        pids, table = measure.tree(b.proc.pid)
        web = [measure.pss_kib(p) / 1024.0 for p in pids if table[p][1].startswith("WebKitWebProc")]
        named, rss, pss = measure.memory(b.proc.pid)
        # Nine of ten tabs are behind the one on show: the median is one of theirs.
        return statistics.median(web) if web else float("nan"), len(web), rss, pss
    finally:
        b.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--tabs", type=int, default=10)
    ap.add_argument("--settle", type=float, default=5.0, help="seconds after the last load before sampling")
    ap.add_argument("--dist", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "dist"))
    ap.add_argument("--minibrowser", default=MINIBROWSER)
    args = ap.parse_args()
    args.dist = os.path.abspath(args.dist)
    if not os.access(args.minibrowser, os.X_OK):
        sys.exit("hidden.py: no MiniBrowser at %s" % args.minibrowser)
    work = tempfile.mkdtemp(prefix="hidden-bench-")
    site = os.path.join(work, "site")
    os.makedirs(site)
    write_heavy(site)
    handler = lambda *a, **k: Handler(*a, directory=site, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    kinds = ("minibrowser", "qelm")
    figures = {k: {"state": [], "frames": [], "ticks": [], "cpu": [], "webpss": [], "nweb": [], "rss": [], "pss": [],
                   "webpss_shown": []} for k in kinds}
    try:
        for run in range(args.runs):
            for kind in kinds:  # turn by turn, so a drifting load weighs on both alike
                f = figures[kind]
                state, frames, ticks = hidden_tab(kind, base, args, work)
                f["state"].append(state)
                f["frames"].append(frames)
                f["ticks"].append(ticks)
                f["cpu"].append(animated_cpu(kind, base, args, work))
                webpss, nweb, rss, pss = heavy_memory(kind, base, args, work)
                f["webpss"].append(webpss)
                f["nweb"].append(nweb)
                f["rss"].append(rss)
                f["pss"].append(pss)
                f["webpss_shown"].append(heavy_memory(kind, base, args, work, shown=True)[0])
                print("run %d %-11s behind: %s, %.0f frames, %.0f ticks in 4 s; %d animated tabs %.0f %% CPU; "
                      "%d heavy tabs: web process PSS median %.1f MiB (%d processes; %.1f with every tab shown once), "
                      "tree RSS %.0f / PSS %.0f MiB"
                      % (run + 1, kind, state, frames, ticks, args.tabs, f["cpu"][-1], args.tabs, webpss, nweb,
                         f["webpss_shown"][-1], rss, pss), flush=True)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    med = lambda k, key: statistics.median(figures[k][key])
    print("\nmedians over %d runs (load average at the end: %s)" % (args.runs, open("/proc/loadavg").read().split()[0]))
    print("%-44s %12s %12s %8s" % ("figure", "MiniBrowser", "Qelm", "ratio"))
    rows = [("tab behind: frames in 4 s", "frames"), ("tab behind: 20 ms timer ticks in 4 s", "ticks"),
            ("%d animated tabs: tree CPU, %% of one" % args.tabs, "cpu"),
            ("%d heavy tabs: web process PSS median, MiB" % args.tabs, "webpss"),
            ("  the same, every tab on show once, MiB", "webpss_shown"),
            ("%d heavy tabs: tree RSS, MiB" % args.tabs, "rss"), ("%d heavy tabs: tree PSS, MiB" % args.tabs, "pss")]
    for label, key in rows:
        a, q = med("minibrowser", key), med("qelm", key)
        ratio = "%.2fx" % (q / a) if a else "-"
        print("%-44s %12.1f %12.1f %8s" % (label, a, q, ratio))
    print("%-44s %12s %12s" % ("tab behind: visibility", "/".join(figures["minibrowser"]["state"]),
                               "/".join(figures["qelm"]["state"])))


if __name__ == "__main__":
    main()
