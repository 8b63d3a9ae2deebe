#!/usr/bin/env python3
"""Times the shell's hand-over to the updater under the X display in $DISPLAY (run through
bench/programs/handover.sh): Qelm from a copy of build/dist finds a newer release on a local
configuration server, shows its upgrade dialog, and the clock runs from the click on 升级 to the
Upgrade window mapped and to Qelm's exit.
"""
import argparse
import hashlib
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

DIALOG = "Vantri浏览器升级"
UPDATER = "Vantri浏览器自动更新"


def start_server(config_for):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = config_for(self.path)
            self.send_response(200 if body is not None else 404)
            body = body or b""
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def windows(name, width=None, height=None):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout.split()
    found = []
    for wid in out:
        geo = dict(line.split("=", 1) for line in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", wid], capture_output=True, text=True).stdout.split())
        if width is None or (geo.get("WIDTH") == str(width) and geo.get("HEIGHT") == str(height)):
            found.append(geo)
    return found


def end_updaters(folder):
    out = subprocess.run(["pgrep", "-f", "^" + folder + "/Upgrade"], capture_output=True, text=True).stdout.split()
    for pid in out:
        try:
            os.kill(int(pid), signal.SIGTERM)
        except (OSError, ValueError):
            pass


def one_run(dist, port, work):
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    for name in os.listdir(dist):
        if name in ("WebCache", "WebData", "Recent.ini", "User.ini", "Config.ini", "Collection.xml"):
            continue
        src = os.path.join(dist, name)
        (shutil.copytree if os.path.isdir(src) else shutil.copy2)(src, os.path.join(folder, name))
    with open(os.path.join(folder, "User.ini"), "w") as f:
        f.write("[ENDPOINTS]\r\nCONFIG=http://127.0.0.1:%d\r\nFAVICON=http://127.0.0.1:9\r\n" % port)
    env = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache"))
    qelm = subprocess.Popen([os.path.join(folder, "Qelm")], cwd=folder, env=env)
    result = {"mapped_ms": None, "exited_ms": None}
    try:
        deadline = time.monotonic() + 20
        dialog = []
        while not dialog and time.monotonic() < deadline:
            dialog = windows(DIALOG, 381, 179)
            time.sleep(0.05)
        if not dialog:
            return result
        time.sleep(0.3)  # the dialog settles on the screen as a user would see it
        x, y = int(dialog[0]["X"]) + 236, int(dialog[0]["Y"]) + 153
        subprocess.run(["xdotool", "mousemove", str(x), str(y)])
        start = time.monotonic()
        subprocess.run(["xdotool", "click", "1"])
        end = start + 10
        while time.monotonic() < end and (result["mapped_ms"] is None or result["exited_ms"] is None):
            now = time.monotonic()
            if result["exited_ms"] is None and qelm.poll() is not None:
                result["exited_ms"] = (now - start) * 1000
            if result["mapped_ms"] is None and windows(UPDATER, 522, 394):
                result["mapped_ms"] = (time.monotonic() - start) * 1000
            time.sleep(0.005)
        return result
    finally:
        if qelm.poll() is None:
            qelm.terminate()
            qelm.wait(timeout=10)
        end_updaters(folder)
        shutil.rmtree(folder, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", default=os.path.join(here, "..", "..", "build", "dist"))
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="qelm-handover-bench-")
    setup = b"#!/bin/sh\nexit 0\n"
    port_box = []

    def config_for(path):
        if path == "/download/normal/config/Config.xml":
            return ("[VER]\r\nLastVer=1.0.1.0\r\nDownloadURL=http://127.0.0.1:%d/setup.sh\r\nSHA256=%s\r\n" %
                    (port_box[0], hashlib.sha256(setup).hexdigest())).encode()
        if path == "/setup.sh":
            return setup
        return None

    server = start_server(config_for)
    port_box.append(server.server_address[1])
    runs = [one_run(os.path.abspath(args.dist), port_box[0], work) for _ in range(args.runs)]
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

    def figure(name, key, goal):
        values = [r[key] for r in runs if r[key] is not None]
        if not values:
            print("%-40s no value" % name)
            return
        print("%-40s median %7.1f ms  (min %.1f, max %.1f, %d of %d runs)   goal %s" % (
            name, statistics.median(values), min(values), max(values), len(values), len(runs), goal))

    print("Qelm to Upgrade, %d runs" % len(runs))
    figure("升级 click to Upgrade window mapped", "mapped_ms", "<= 1000 ms")
    figure("升级 click to Qelm exited", "exited_ms", "<= 1000 ms")


if __name__ == "__main__":
    main()
