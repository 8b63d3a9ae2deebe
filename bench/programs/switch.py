#!/usr/bin/env python3
"""A tab switch to its page's colour on screen, Qelm beside WebKitGTK's own MiniBrowser in one
interleaved run, with N tabs open (default 2 and 20).

Each browser and tab count runs on an X display of its own (1280x800, no window manager, fresh
HOME, one local server). Tab 1 of the pair is solid red, tab 2 solid blue, the other N-2 tabs grey
(Qelm: grey tabs first, then red, then blue in front, its strip showing the last ones;
MiniBrowser: red, blue, then grey). A round, for every tab count and browser in turn: a click on
the blue tab, and once it is blue, the timed one: `xdotool click 1` on the red tab (what the
peers' latency bench times), from the fork of xdotool (its start-up included) to the first poll
of the probe pixel (640,450) that shows red. Every colour the pixel showed in between is kept:
a flash of white or of another page counts as a flash. Four points of the page area must be red
at the detection (the whole page changed).

Run pinned to processors of its own beside other work, both browsers alike, e.g.
  taskset -c 10-14 bench/programs/run.sh --switch [--reps 15] [--tabs 2,20] [--dist DIR]
The load average is printed before and after. With QELM_TRACE the Qelm instances write their
switch steps; the last switch of the first tab count is printed step by step from the click.
"""
import argparse
import functools
import http.server
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
DEFAULT_MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
MINIBROWSER = DEFAULT_MINIBROWSER
RED, BLUE, GREY, WHITE = "FF0000", "0000FF", "808080", "FFFFFF"
PROBE = (640, 450)
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>SW %s</title>
<style>html,body{margin:0;height:100%%;background:#%s}</style></head><body></body></html>
"""


def log(*a):
    print(time.strftime("%H:%M:%S"), *a, file=sys.stderr, flush=True)


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def free_display(start):
    for n in range(start, start + 200):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return n
    sys.exit("no free X display from :%d" % start)


class Instance:
    """One browser with N tabs on a display of its own; everything it starts is ended by PID."""

    def __init__(self, work, browser, ntabs, base, dist, display_from, pixwait):
        self.browser, self.n, self.pixwait = browser, ntabs, pixwait
        self.dir = os.path.join(work, "%s-%d" % (browser, ntabs))
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.procs = []
        self.num = free_display(display_from)
        self.disp = ":%d" % self.num
        self.start(["Xvfb", self.disp, "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"], None)
        for _ in range(200):
            if subprocess.run(["xdotool", "getdisplaygeometry"], env={"DISPLAY": self.disp},
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError("Xvfb %s did not come up" % self.disp)
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        rt = os.path.join(self.dir, "rt")
        os.makedirs(rt, mode=0o700)
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": self.disp, "HOME": home, "LANG": "C.UTF-8",
                    "XDG_RUNTIME_DIR": rt, "XDG_CONFIG_HOME": home + "/.config", "XDG_CACHE_HOME": home + "/.cache",
                    "XDG_DATA_HOME": home + "/.local/share", "NO_AT_BRIDGE": "1", "GTK_USE_PORTAL": "0"}
        greys = ["%s/grey.html?k=%d" % (base, k) for k in range(ntabs - 2)]
        if browser == "qelm":
            self.trace = os.path.join(self.dir, "trace.txt")
            self.env["QELM_TRACE"] = self.trace
            d = os.path.join(self.dir, "dist")
            shutil.copytree(dist, d, symlinks=True, ignore=shutil.ignore_patterns("WebData", "WebCache"))
            urls = greys + [base + "/red.html", base + "/blue.html"]
            # Each opener opens the next in a new tab (which comes to the front), then becomes its
            # page: page-opened tabs are not held to the strip's width.
            op = os.path.join(self.dir, "opener.html")
            with open(op, "w") as f:
                f.write('<!doctype html><html><head><meta charset="utf-8"><title>SW Opener</title><script>\n'
                        "var urls = [%s];\n" % ",".join('"%s"' % u for u in urls) +
                        'var i = parseInt(new URLSearchParams(location.search).get("i") || "0", 10);\n'
                        'if (i + 1 < urls.length) window.open(location.pathname + "?i=" + (i + 1), "_blank");\n'
                        "location.replace(urls[i]);\n</script></head><body></body></html>\n")
            self.start([os.path.join(d, "Qelm"), "file://%s?i=0" % op], d)
            # The 800x600 window centred on the screen; its strip shows up to eight tabs, the last
            # ones once there are more, the tab in front among them.
            shown = min(ntabs, 8)
            width = min(200.0, 712.0 / shown)
            left = lambda slot: int(245 + width * slot + width * 0.35)
            self.tab_red, self.tab_blue = (left(shown - 2), 150), (left(shown - 1), 150)
        else:
            self.trace = None
            self.start([MINIBROWSER, base + "/red.html", base + "/blue.html"] + greys, None)
            # A notebook across the window; past sixteen tabs it scrolls, the first ones on show.
            if ntabs == 2:
                self.tab_red, self.tab_blue = (244, 55), (752, 55)
            else:
                width = 1280.0 / min(ntabs, 16)
                self.tab_red, self.tab_blue = (int(width * 0.3), 55), (int(width * 1.3), 55)

    def start(self, cmd, cwd):
        logf = open(os.path.join(self.dir, "log"), "a")
        env = getattr(self, "env", None)
        self.procs.append(subprocess.Popen(cmd, cwd=cwd, env=env, stdout=logf, stderr=subprocess.STDOUT,
                                           stdin=subprocess.DEVNULL, start_new_session=True))

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env={"DISPLAY": self.disp}, capture_output=True)

    def pix(self, *args, timeout=8000, cmd=None):
        a = [self.pixwait, "-d", self.disp, "-x", str(PROBE[0]), "-y", str(PROBE[1]), "-t", str(timeout), *args]
        if cmd:
            a += ["--", *cmd]
        r = subprocess.run(a, capture_output=True, text=True)
        kv = dict(p.split("=", 1) for p in r.stdout.split() if "=" in p)
        kv["rc"] = r.returncode
        return kv

    def colour(self):
        return subprocess.run([self.pixwait, "-d", self.disp, "-x", str(PROBE[0]), "-y", str(PROBE[1]), "-g"],
                              capture_output=True, text=True).stdout.strip()

    def click_to(self, at, colour, timed=False, pts=()):
        self.xdo("mousemove", str(at[0]), str(at[1]))
        time.sleep(0.05)
        args = ["-c", colour]
        for p in pts:
            args += ["-P", "%d,%d" % p]
        return self.pix(*args, cmd=["xdotool", "click", "1"], timeout=8000 if timed else 15000)

    def tab_count(self):
        if not self.trace or not os.path.exists(self.trace):
            return None
        with open(self.trace, errors="replace") as f:
            return sum(1 for line in f if " tab-created " in line)

    def ready(self, timeout=90):
        """Every tab made and a page of the pair in front, then each one shown once by a click."""
        end = time.time() + timeout
        while time.time() < end:
            if self.colour() in (RED, BLUE) and (self.trace is None or self.tab_count() >= self.n):
                break
            time.sleep(0.3)
        else:
            raise RuntimeError("%s-%d: never showed its %d tabs, red or blue in front (pixel %s, tabs %s)"
                               % (self.browser, self.n, self.n, self.colour(), self.tab_count()))
        time.sleep(2)
        for at, want in ((self.tab_red, RED), (self.tab_blue, BLUE), (self.tab_red, RED)):
            kv = self.click_to(at, want)
            if kv["rc"] not in (0, 3):
                raise RuntimeError("%s-%d: a click at %s did not show %s (pixel %s)" % (self.browser, self.n, at,
                                                                                        want, self.colour()))
            time.sleep(0.3)
        self.page = self.page_rect()

    def page_rect(self):
        """The red area around the probe, along its row and column (read 8 px apart)."""
        def red(x, y):
            return subprocess.run([self.pixwait, "-d", self.disp, "-x", str(x), "-y", str(y), "-g"],
                                  capture_output=True, text=True).stdout.strip() == RED
        x0, y0 = PROBE
        left = x0
        while left - 8 >= 0 and red(left - 8, y0):
            left -= 8
        right = x0
        while right + 8 < 1280 and red(right + 8, y0):
            right += 8
        top = y0
        while top - 8 >= 0 and red(x0, top - 8):
            top -= 8
        bottom = y0
        while bottom + 8 < 800 and red(x0, bottom + 8):
            bottom += 8
        return left, top, right, bottom

    def end(self):
        for p in reversed(self.procs):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.time() + 5
        for p in reversed(self.procs):
            try:
                p.wait(max(0.1, deadline - time.time()))
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except OSError:
                    pass
                p.wait()


def percentile(v, q):
    v = sorted(v)
    k = (len(v) - 1) * q
    f = int(k)
    c = min(f + 1, len(v) - 1)
    return v[f] + (v[c] - v[f]) * (k - f)


def trace_of_switch(path, t0_us, span_ms=80):
    steps = []
    with open(path, errors="replace") as f:
        for line in f:
            parts = line.split()
            us = [p for p in parts if p.startswith("us=")]
            if len(parts) >= 3 and us:
                t = int(us[0][3:])
                if t0_us - 1000 <= t <= t0_us + span_ms * 1000:
                    steps.append((t, parts[1], parts[2]))
    return sorted(steps)


def main():
    global MINIBROWSER
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--dist", default=os.path.join(ROOT, "build", "dist"))
    ap.add_argument("--pixwait", default=os.path.join(ROOT, "build", "bench", "bench_pixwait"))
    ap.add_argument("--minibrowser", default=DEFAULT_MINIBROWSER)
    ap.add_argument("--reps", type=int, default=15)
    ap.add_argument("--tabs", default="2,20", help="tab counts, comma separated (each at least 2)")
    ap.add_argument("--display", type=int, default=120, help="first X display number to try")
    ap.add_argument("--out", help="keep the run's folder (logs, traces) here")
    a = ap.parse_args()
    MINIBROWSER = a.minibrowser
    dist = os.path.abspath(a.dist)
    for need in (os.path.join(dist, "Qelm"), os.path.join(dist, "Skiff"), a.pixwait, MINIBROWSER):
        if not os.access(need, os.X_OK):
            sys.exit("switch.py: %s is missing (./scripts/build.sh builds the first three)" % need)
    counts = [int(n) for n in a.tabs.split(",")]
    if any(n < 2 for n in counts):
        sys.exit("switch.py: every tab count is at least 2")
    work = os.path.abspath(a.out) if a.out else tempfile.mkdtemp(prefix="qelm-switch-")
    os.makedirs(work, exist_ok=True)
    site = os.path.join(work, "site")
    os.makedirs(site, exist_ok=True)
    for name, colour in (("red", RED), ("blue", BLUE), ("grey", GREY)):
        with open(os.path.join(site, name + ".html"), "w") as f:
            f.write(PAGE % (name, colour))
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    load_before = loadavg()
    insts = []
    results = {}
    last_qelm_switch = {}
    try:
        display = a.display
        for n in counts:
            for b in ("qelm", "minibrowser"):
                inst = Instance(work, b, n, base, dist, display, a.pixwait)
                display = inst.num + 1
                insts.append(inst)
                log("%s with %d tabs on %s" % (b, n, inst.disp))
        for inst in insts:
            inst.ready()
            log("%s-%d ready: page area %s, tabs at %s %s" % (inst.browser, inst.n, inst.page, inst.tab_red,
                                                             inst.tab_blue))
        for rep in range(-1, a.reps):  # round -1 warms up, uncounted
            for inst in insts:
                L, T, R, B = inst.page
                w4, h4 = (R - L) // 4, (B - T) // 4
                pts = [(L + w4, T + h4), (R - w4, T + h4), (L + w4, B - h4), (R - w4, B - h4)]
                kv = inst.click_to(inst.tab_blue, BLUE)
                if kv["rc"] not in (0, 3):
                    log("  %s-%d: the blue tab did not show (%s)" % (inst.browser, inst.n, kv))
                    continue
                kv = inst.click_to(inst.tab_red, RED, timed=True, pts=pts)
                lat = int(kv.get("lat_us", "-1")) / 1000.0
                whole = all(p.endswith(":" + RED) for p in kv.get("pts", "").split(";"))
                seen = kv.get("seen", "-")
                flash = seen != "-"
                if rep >= 0 and kv["rc"] == 0:
                    r = results.setdefault((inst.browser, inst.n), {"lat": [], "cmd": [], "flash": 0, "part": 0,
                                                                    "seen": []})
                    r["lat"].append(lat)
                    if int(kv.get("cmd_us", "-1")) >= 0:
                        r["cmd"].append(int(kv["cmd_us"]) / 1000.0)
                    r["flash"] += flash
                    r["part"] += not whole
                    if flash:
                        r["seen"].append(seen)
                    if inst.browser == "qelm":
                        last_qelm_switch[inst.n] = (int(kv["t0_us"]), lat, inst.trace)
                log("  round %d %s-%d: %.1f ms%s%s" % (rep, inst.browser, inst.n, lat,
                                                      "" if not flash else " seen " + seen,
                                                      "" if whole else " (part of the page)"))
                time.sleep(0.2)
    finally:
        for inst in insts:
            inst.end()
        server.shutdown()
    load_after = loadavg()
    print("Tab switch, click on the tab behind -> its page's colour at (%d,%d), ms from the fork of "
          "xdotool (its start-up included); %d rounds, browsers interleaved" % (PROBE[0], PROBE[1], a.reps))
    print("load average before %s, after %s; %d processors, this run on %s" % (
        load_before, load_after, os.cpu_count(), ",".join(str(c) for c in sorted(os.sched_getaffinity(0)))))
    print("%-12s %5s %8s %8s %8s %8s %10s %7s %6s" % ("browser", "tabs", "median", "p90", "min", "max",
                                                    "xdotool", "flashes", "part"))
    print("(xdotool: its median run time, fork to exit, where it ended before the page; flashes: rounds\n"
          " whose pixel showed another colour first; part: rounds with part of the page area not red)")
    for n in counts:
        for b in ("qelm", "minibrowser"):
            r = results.get((b, n))
            if not r or not r["lat"]:
                print("%-12s %5d   no measurement" % (b, n))
                continue
            v = r["lat"]
            print("%-12s %5d %8.1f %8.1f %8.1f %8.1f %10.1f %7d %6d" % (
                b, n, statistics.median(v), percentile(v, 0.9), min(v), max(v),
                statistics.median(r["cmd"]) if r["cmd"] else float("nan"), r["flash"], r["part"]))
        q, m = results.get(("qelm", n)), results.get(("minibrowser", n))
        if q and m and q["lat"] and m["lat"]:
            print("%-12s %5d   Qelm / MiniBrowser: median x%.2f, p90 x%.2f" % (
                "", n, statistics.median(q["lat"]) / statistics.median(m["lat"]),
                percentile(q["lat"], 0.9) / percentile(m["lat"], 0.9)))
        for b in ("qelm", "minibrowser"):
            r = results.get((b, n))
            if r and r["seen"]:
                print("%-12s %5d   colours before the page: %s" % (b, n, " | ".join(r["seen"])))
    if counts and counts[0] in last_qelm_switch:
        t0, lat, trace = last_qelm_switch[counts[0]]
        print("The last Qelm switch with %d tabs (%.1f ms to red), step by step from the fork of xdotool:"
              % (counts[0], lat))
        for t, event, ident in trace_of_switch(trace, t0):
            print("  %+8.2f ms  %s %s" % ((t - t0) / 1000.0, event, ident))
    if not a.out:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
