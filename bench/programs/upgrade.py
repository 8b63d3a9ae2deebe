#!/usr/bin/env python3
"""Times the real Upgrade under the X display in $DISPLAY (run through bench/programs/upgrade.sh).

The installer comes from a local HTTP server on 127.0.0.1; the updater's events are read from its
trace (QELM_TRACE), whose ticks are the monotonic clock in milliseconds, as time.monotonic() here.
Memory is read from /proc/<pid>/status: VmRSS once the window is up (idle), VmHWM at the end.
"""
import argparse
import hashlib
import http.server
import os
import shutil
import statistics
import subprocess
import tempfile
import threading
import time

TITLE = "Vantri浏览器自动更新"


def start_server(body):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            view = memoryview(body)
            for at in range(0, len(body), 1 << 16):
                self.wfile.write(view[at:at + (1 << 16)])

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def installer(mib, marker):
    head = ("#!/bin/sh\necho started > '%s'\nexit 0\n#" % marker).encode()
    return head + b"x" * (mib * (1 << 20) - len(head) - 1) + b"\n"


def window_mapped():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                         capture_output=True, text=True).stdout.split()
    for wid in out:
        geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout
        if "WIDTH=522" in geo and "HEIGHT=394" in geo:
            return True
    return False


def status_kib(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def trace_events(path):
    events = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split(" ", 3)
                if len(parts) >= 3:
                    events.append((int(parts[0]), parts[1]))
    except OSError:
        pass
    return events


def one_run(dist, url, sha, work):
    trace = os.path.join(work, "trace.txt")
    marker = os.path.join(work, "marker")
    for p in (trace, marker):
        if os.path.exists(p):
            os.remove(p)
    shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
    env = dict(os.environ, QELM_TRACE=trace, XDG_CACHE_HOME=os.path.join(work, "cache"))
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(dist, "Upgrade"), url, sha], cwd=dist, env=env)
    mapped = idle = None
    hwm = 0
    deadline = start + 60
    while proc.poll() is None and time.monotonic() < deadline:
        if mapped is None and window_mapped():
            mapped = time.monotonic() - start
            idle = status_kib(proc.pid, "VmRSS")
        h = status_kib(proc.pid, "VmHWM")
        if h:
            hwm = max(hwm, h)
        time.sleep(0.005)
    code = proc.wait(timeout=10)
    ev = trace_events(trace)
    job = next((t for t, e in ev if e == "upgrade-job"), None)
    started = next((t for t, e in ev if e == "installer-started"), None)
    posts = sum(1 for _, e in ev if e == "upgrade-progress")
    return {
        "exit": code,
        "mapped_ms": mapped * 1000 if mapped is not None else None,
        "job_to_started_ms": (started - job) if job is not None and started is not None else None,
        "idle_kib": idle,
        "peak_kib": hwm,
        "posts": posts,
        "installed": os.path.exists(marker),
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", default=os.path.join(here, "..", "..", "build", "dist"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--mib", type=int, default=64)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="qelm-upgrade-bench-")
    body = installer(args.mib, os.path.join(work, "marker"))
    sha = hashlib.sha256(body).hexdigest()
    server = start_server(body)
    url = "http://127.0.0.1:%d/dl/setup.sh" % server.server_address[1]
    runs = [one_run(os.path.abspath(args.dist), url, sha, work) for _ in range(args.runs)]
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

    def figure(name, key, unit, goal=None):
        values = [r[key] for r in runs if r[key] is not None]
        if not values:
            print("%-34s no value" % name)
            return
        line = "%-34s median %8.1f %s  (min %.1f, max %.1f)" % (name, statistics.median(values), unit,
                                                               min(values), max(values))
        print(line + ("   goal %s" % goal if goal else ""))

    body_kib = len(body) / 1024
    for r in runs:
        r["peak_over_idle_body"] = (r["peak_kib"] - r["idle_kib"]) / body_kib if r["idle_kib"] else None
    print("Upgrade, %d runs, installer %d MiB" % (len(runs), args.mib))
    figure("start to window mapped", "mapped_ms", "ms", "<= 300 ms")
    figure("job to installer started", "job_to_started_ms", "ms", "<= 2000 ms")
    figure("idle resident memory", "idle_kib", "KiB")
    figure("peak resident memory", "peak_kib", "KiB")
    figure("(peak - idle) / body", "peak_over_idle_body", "x", "<= 1.25")
    figure("progress posts", "posts", "", "<= 501")
    print("exit statuses: %s; installers run: %d of %d" % (sorted(set(r["exit"] for r in runs)),
                                                           sum(r["installed"] for r in runs), len(runs)))


if __name__ == "__main__":
    main()
