#!/usr/bin/env python3
"""Times the real programs (Qelm with Skiff and WebKit's processes) under the X display in $DISPLAY:
launch -> the page's title on the window (median and 90th percentile, with the steps between from
the shell's trace and the fixture server), new tabs to their titles, and the memory of Qelm, Skiff
and the whole process tree (RSS and PSS) with 1 and with N tabs.

Run through bench/programs/run.sh, which provides a virtual display. Pages come from a local HTTP
server on 127.0.0.1; the shell's events are read from its trace (QELM_TRACE), whose ticks are the
monotonic clock in milliseconds, the clock time.monotonic() reads here.
"""
import argparse
import http.server
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SHELL_CAPTION = "Vantri浏览器1.0"

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench page</title></head>
<body style="margin:0;background:#3060c0;font:14px sans-serif">
<h1>Bench page</h1>{rows}</body></html>"""

# Every tab it opens is the same page again, so one spot of the window keeps opening tabs.
OPENER = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench opener</title></head>
<body style="margin:0;background:#20a040">
<a href="/opener.html?from={n}" target="_blank" style="display:block;width:100%;height:100vh"></a>
</body></html>"""


# ---- fixture server --------------------------------------------------------------------------------

# (monotonic ms, path) of every request the fixture server has seen.
REQUESTS = []


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        REQUESTS.append((time.monotonic() * 1000.0, self.path))
        super().do_GET()

    def end_headers(self):
        # Every run loads the page from the server, not from the engine's cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def start_server(folder):
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def write_fixtures(folder):
    rows = "".join("<p>Paragraph %d of a page of ordinary text, with a <a href='#p%d'>link</a>.</p>" % (i, i)
                   for i in range(200))
    with open(os.path.join(folder, "page.html"), "w") as f:
        f.write(PAGE.format(rows=rows))
    with open(os.path.join(folder, "opener.html"), "w") as f:
        f.write(OPENER.format(n=0))


# ---- the shell's trace ---------------------------------------------------------------------------

def read_trace(path):
    """[(tick, event, tab_id, text)] of the trace so far."""
    events = []
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 3)
                if len(parts) < 3:
                    continue
                events.append((int(parts[0]), parts[1], int(parts[2]), parts[3] if len(parts) > 3 else ""))
    except FileNotFoundError:
        pass
    return events


def wait_event(path, pred, timeout):
    end = time.monotonic() + timeout
    while True:
        for e in read_trace(path):
            if pred(e):
                return e
        if time.monotonic() > end:
            return None
        time.sleep(0.02)


# ---- processes ---------------------------------------------------------------------------------------

def proc_table():
    """{pid: (ppid, name, rss_kib)} of every process."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/status" % entry) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        rss = fields.get("VmRSS", "0 kB").split()[0]
        table[int(entry)] = (int(fields["PPid"]), fields["Name"].strip(), int(rss))
    return table


def tree(root):
    """Pids of root and all its descendants, with the process table."""
    table = proc_table()
    pids, todo = [], [root]
    while todo:
        p = todo.pop()
        if p in table:
            pids.append(p)
            todo.extend(c for c, (pp, _, _) in table.items() if pp == p)
    return pids, table


def pss_kib(pid):
    """Proportional set size: shared pages split among their users, so sums do not count
    the engine's libraries once per process."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(root):
    """{name: (processes, RSS MiB, PSS MiB)} over the process tree of root, and the totals."""
    pids, table = tree(root)
    by_name = {}
    for p in pids:
        _, name, rss = table[p]
        key = {"WebKitWebProces": "WebKitWebProcess", "WebKitNetworkP": "WebKitNetworkProcess",
               "WebKitNetworkPr": "WebKitNetworkProcess"}.get(name, name)
        count, r, s = by_name.get(key, (0, 0, 0))
        by_name[key] = (count + 1, r + rss, s + pss_kib(p))
    named = {k: (c, r / 1024.0, s / 1024.0) for k, (c, r, s) in by_name.items()}
    return named, sum(v[1] for v in named.values()), sum(v[2] for v in named.values())


def end_tree(proc, children):
    """Ends proc (SIGTERM, then SIGKILL after 15 s) and, 10 s later, any of its children left."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    # The page host ends when its connection closes; wait for it, then end any straggler of ours.
    end = time.monotonic() + 10
    while time.monotonic() < end and any(os.path.exists("/proc/%d" % p) for p in children):
        time.sleep(0.1)
    for p in children:
        try:
            os.kill(p, signal.SIGKILL)
        except ProcessLookupError:
            pass


class Shell:
    """One run of Qelm from the program folder, traced into a file of its own."""

    def __init__(self, dist, url, trace, env_extra=None):
        self.trace = trace
        env = dict(os.environ, QELM_TRACE=trace, **(env_extra or {}))
        self.started = time.monotonic() * 1000.0
        argv = [os.path.join(dist, "Qelm")] + ([url] if url else [])
        self.proc = subprocess.Popen(argv, cwd=dist, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def descendants(self):
        pids, _ = tree(self.proc.pid)
        return [p for p in pids if p != self.proc.pid]

    def close(self):
        end_tree(self.proc, self.descendants())


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def window_of(caption, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        ids = xdotool("search", "--name", caption).split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    return None


def geometry(window):
    g = {}
    for line in xdotool("getwindowgeometry", "--shell", window).splitlines():
        k, _, v = line.partition("=")
        g[k] = int(v) if v.isdigit() else v
    return g


# ---- measurements ------------------------------------------------------------------------------------

# The steps of a launch, as the trace (and the fixture server) see them, in order.
STEPS = ("page host started", "logged in", "tab created", "request seen by the server", "load finished",
         "title on the window")


def start_up_runs(fresh_dist, base, work, runs, env_extra=None, name="start"):
    """Per launch: {step: ms after starting Qelm} from Qelm's start with a page's address to that
    tab's title on the window (the title the shell puts on the tab and the caption)."""
    url = base + "/page.html"
    results = []
    for i in range(runs):
        trace = os.path.join(work, "%s-%d.txt" % (name, i))
        dist = fresh_dist("start-%d" % i)  # a new user's first launch, every time
        seen = len(REQUESTS)
        shell = Shell(dist, url, trace, env_extra)
        try:
            tab = wait_event(trace, lambda e: e[1] == "tab-created" and e[3] == url, 60)
            title = tab and wait_event(trace, lambda e: e[1] == "title" and e[2] == tab[2], 60)
            done = tab and wait_event(trace, lambda e: e[1] == "download-complete" and e[2] == tab[2], 10)
            if not title:
                print("  run %d: no title" % (i + 1), file=sys.stderr)
                continue
            first = lambda name: next((e for e in read_trace(trace) if e[1] == name), None)
            request = next((t for t, path in REQUESTS[seen:] if path.startswith("/page.html")), None)
            at = lambda tick: None if tick is None else tick - shell.started
            results.append(dict(zip(STEPS, (
                at(first("page-host-start") and first("page-host-start")[0]),
                at(first("login") and first("login")[0]),
                at(tab[0]), at(request), at(done and done[0]), at(title[0])))))
        finally:
            shell.close()
            shutil.rmtree(dist, ignore_errors=True)
        time.sleep(0.5)  # the engine's processes of this launch are gone before the next
    return results


def percentile(values, q):
    """The q-th percentile, by linear interpolation between the closest ranks."""
    v = sorted(values)
    if not v:
        return float("nan")
    k = (len(v) - 1) * q / 100.0
    lo, hi = int(k), min(int(k) + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def print_start_up(results):
    titles = [r["title on the window"] for r in results]
    if not titles:
        print("  no launch showed its title")
        return
    print("  launch -> title on the window: median %.0f ms, 90th percentile %.0f ms (min %.0f, max %.0f, n=%d)"
          % (statistics.median(titles), percentile(titles, 90), min(titles), max(titles), len(titles)))
    print("  breakdown (ms after launch, median [min-max]):")
    for step in STEPS:
        values = [r[step] for r in results if r.get(step) is not None]
        if values:
            print("    %-28s %6.0f  [%.0f-%.0f]" % (step, statistics.median(values), min(values), max(values)))
        else:
            print("    %-28s no samples" % step)


def tab_runs(dist, base, work, extra_tabs, window_size=None, env_extra=None):
    """Opens extra_tabs tabs by clicks on a target=_blank link; times each and the memory at 1 and
    at 1 + extra_tabs tabs. window_size "WxH" resizes the window first."""
    url = base + "/opener.html"
    trace = os.path.join(work, "tabs.txt")
    shell = Shell(dist, url, trace, env_extra)
    result = {"click_to_title": [], "created_to_title": [], "click_to_loaded": []}
    try:
        first = wait_event(trace, lambda e: e[1] == "tab-created", 60)
        if not first or not wait_event(trace, lambda e: e[1] == "download-complete" and e[2] == first[2], 60):
            raise RuntimeError("the first page did not load")
        window = window_of("Bench opener-" + SHELL_CAPTION)
        if not window:
            raise RuntimeError("no window")
        if window_size:
            xdotool("windowmove", window, "0", "0")
            xdotool("windowsize", window, *window_size.split("x"))
        time.sleep(3)  # let the processes settle (and repaint) before the first reading
        result["mem1"] = memory(shell.proc.pid)
        g = geometry(window)
        spot = (str(g["X"] + g["WIDTH"] // 2), str(g["Y"] + g["HEIGHT"] // 2))
        newest = first[2]
        for _ in range(extra_tabs):
            created = None
            for attempt in range(3):  # a click on a page not yet painted may miss the link
                clicked = time.monotonic() * 1000.0
                xdotool("mousemove", *spot, "click", "1")
                created = wait_event(trace, lambda e: e[1] == "tab-created" and e[2] > newest, 10)
                if created:
                    break
            if not created:
                raise RuntimeError("a click opened no tab")
            newest = created[2]
            title = wait_event(trace, lambda e: e[1] == "title" and e[2] == newest, 30)
            done = wait_event(trace, lambda e: e[1] == "download-complete" and e[2] == newest, 30)
            if title:
                result["click_to_title"].append(title[0] - clicked)
                result["created_to_title"].append(title[0] - created[0])
            if done:
                result["click_to_loaded"].append(done[0] - clicked)
            time.sleep(0.3)  # the new page paints before the next click lands on it
        time.sleep(3)
        result["mem_n"] = memory(shell.proc.pid)
        result["tabs"] = 1 + extra_tabs
    finally:
        shell.close()
    return result


def flat_png(path, w, h, rgb):
    """A PNG of one colour."""
    row = b"\x00" + bytes(rgb) * w
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(row * h)) + chunk(b"IEND", b""))


TILE_RGB = (0x30, 0x70, 0x40)


def tile_pixels():
    """Pixels of the screen in the tiles' colour (exact 32-bit pixels of an xwd dump)."""
    dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True).stdout
    r, g, b = TILE_RGB
    # The colour's three bytes in either byte order, whether pixels take 24 or 32 bits.
    return max(dump.count(bytes([b, g, r])), dump.count(bytes([r, g, b])))


def start_page_runs(dist, work, runs):
    """Milliseconds from the start tab's creation (the shell sends the Start command then) and from
    the start of Qelm to the tiles' pictures on screen, from a copy of the program folder whose
    tiles are one flat colour."""
    folder = os.path.join(work, "start-dist")
    shutil.copytree(dist, folder, symlinks=False)
    for i in range(1, 9):
        flat_png(os.path.join(folder, "Start", "t%d.png" % i), 229, 138, TILE_RGB)
    with open(os.path.join(folder, "Start", "Start.ini"), "w") as f:
        for i in range(1, 9):
            f.write("[T%d]\r\nID=%d\r\nName=t%d.png\r\nCaption=Tile %d\r\nURL=http://127.0.0.1:1/\r\n" % (i, i, i, i))
    from_start, from_launch = [], []
    for i in range(runs):
        trace = os.path.join(work, "startpage-%d.txt" % i)
        shell = Shell(folder, None, trace)
        try:
            tab = wait_event(trace, lambda e: e[1] == "tab-created", 60)
            end = time.monotonic() + 30
            shown = None
            # Two whole tiles of the first row (229 x 138 each).
            while tab and time.monotonic() < end:
                if tile_pixels() >= 2 * 229 * 138:
                    shown = time.monotonic() * 1000.0
                    break
            if not shown:
                print("  run %d: no tiles on screen" % (i + 1), file=sys.stderr)
                continue
            from_start.append(shown - tab[0])
            from_launch.append(shown - shell.started)
        finally:
            shell.close()
    return from_start, from_launch


def summary(values):
    if not values:
        return "no samples"
    return "median %7.1f ms  (min %.1f, max %.1f, n=%d)" % (statistics.median(values), min(values), max(values),
                                                            len(values))


def print_memory(label, mem):
    by_name, rss, pss = mem
    by_name = dict(by_name)
    own = [by_name.get(n, (0, 0.0, 0.0)) for n in ("Qelm", "Skiff")]
    print("  %s: whole tree RSS %.1f MiB, PSS %.1f MiB; Qelm + Skiff RSS %.1f MiB, PSS %.1f MiB"
          % (label, rss, pss, sum(o[1] for o in own), sum(o[2] for o in own)))
    rows = [(n, by_name.pop(n, (0, 0.0, 0.0))) for n in ("Qelm", "Skiff", "WebKitWebProcess", "WebKitNetworkProcess")]
    for name, (count, r, s) in rows + sorted(by_name.items()):
        print("    %-22s %2d process(es)  RSS %8.1f MiB  PSS %8.1f MiB" % (name, count, r, s))


def start_up_pairs(fresh_dist, base, work, runs, env_extra, a, b):
    """Launch -> title of two program folders, one launch of each in turn (A B, then B A), so
    both meet the same state of a shared machine."""
    res = {"A": [], "B": []}
    for i in range(runs):
        for name in ("A", "B") if i % 2 == 0 else ("B", "A"):
            source = a if name == "A" else b
            tag = "%s-%d" % (name, i)
            r = start_up_runs(lambda n: fresh_dist(tag + "-" + n, source), base, work, 1, env_extra, tag)
            res[name].append(r[0] if r else None)
    for name, folder in (("A", a), ("B", b)):
        print("%s %s" % (name, folder))
        print_start_up([r for r in res[name] if r])
    pairs = [x["title on the window"] / y["title on the window"] for x, y in zip(res["A"], res["B"]) if x and y]
    if pairs:
        print("A/B launch -> title, pair by pair: median %.2fx (min %.2f, max %.2f, n=%d)"
              % (statistics.median(pairs), min(pairs), max(pairs), len(pairs)))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "dist"))
    parser.add_argument("--runs", type=int, default=20, help="launches for launch -> title (median, 90th percentile)")
    parser.add_argument("--tabs", type=int, default=10, help="tabs for the second memory reading (1: none)")
    parser.add_argument("--window", help="WxH: the window's size for the memory readings (e.g. 1920x1080)")
    parser.add_argument("--no-compositing", action="store_true",
                        help="run the engine with WEBKIT_DISABLE_COMPOSITING_MODE=1")
    parser.add_argument("--skip-start-up", action="store_true", help="only the tabs and memory figures")
    parser.add_argument("--vs", help="a second program folder: only launch -> title, its launches in turn with "
                                     "--dist's, and the ratio pair by pair")
    args = parser.parse_args()
    dist = os.path.abspath(args.dist)
    if not os.path.exists(os.path.join(dist, "Qelm")) or not os.path.exists(os.path.join(dist, "Skiff")):
        sys.exit("Qelm and Skiff are not built in %s (./scripts/build.sh)" % dist)
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display; run bench/programs/run.sh")
    if not shutil.which("xdotool"):
        sys.exit("needs xdotool")
    env_extra = {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"} if args.no_compositing else {}
    # Every run from a copy of the program folder: Qelm writes its settings, history and the
    # engine's data beside itself, and a run must not find the last one's.
    work = tempfile.mkdtemp(prefix="qelm-bench-")
    pages = os.path.join(work, "pages")
    os.mkdir(pages)
    write_fixtures(pages)
    server = start_server(pages)
    base = "http://127.0.0.1:%d" % server.server_address[1]

    def fresh_dist(name, source=dist):
        d = os.path.join(work, name)
        shutil.copytree(source, d, symlinks=True, ignore=shutil.ignore_patterns("WebData", "WebCache"))
        return d

    if args.vs:
        try:
            start_up_pairs(fresh_dist, base, work, args.runs, env_extra, dist, os.path.abspath(args.vs))
        finally:
            server.shutdown()
            shutil.rmtree(work, ignore_errors=True)
        return
    try:
        print("Screen %s, compositing %s" % (os.environ.get("QELM_BENCH_SCREEN", "?"),
                                            "off" if args.no_compositing else "on"))
        if not args.skip_start_up:
            print("Qelm start-up with %s/page.html, %d launches:" % (base, args.runs))
            print_start_up(start_up_runs(fresh_dist, base, work, args.runs, env_extra))
        if not args.skip_start_up:
            print("Start page, %d runs (screen read by xwd, about 30 ms a reading):" % args.runs)
            from_start, from_launch = start_page_runs(dist, work, args.runs)
            print("  Start command to tiles on screen " + summary(from_start))
            print("  Qelm start to tiles on screen     " + summary(from_launch))
        print("Opening tabs by target=_blank clicks (%d tabs):" % (args.tabs - 1))
        r = tab_runs(fresh_dist("tabs"), base, work, args.tabs - 1, args.window, env_extra)
        if args.tabs > 1:
            print("  click to the new tab's title     " + summary(r["click_to_title"]))
            print("  tab created to its title         " + summary(r["created_to_title"]))
            print("  click to the new tab's download-complete " + summary(r["click_to_loaded"]))
        print("Memory (VmRSS and PSS summed over the process tree%s):"
              % (", window " + args.window if args.window else ""))
        print_memory("1 tab", r["mem1"])
        if args.tabs > 1:
            print_memory("%d tabs" % r["tabs"], r["mem_n"])
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
