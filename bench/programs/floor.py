#!/usr/bin/env python3
"""One plain tab's memory process by process, Qelm's tree beside surf's, with the least a GTK 3
program with a window pays (build/bench/bench_gtk_window) as the floor of a shell of its own.

RSS summed over a tree counts each shared library once in every process that touched it; Qelm's
tree has one process more than a one-program browser's (the shell beside the page host), and
this shows what that process costs against what a bare window costs. Each launch is sampled
--settle seconds after the page's title, as the peer bench samples; the programs take turns
launch by launch. surf is left out where it is not installed.

Run through bench/programs/run.sh --floor [--runs N] [--dist DIR] [--surf PATH].
"""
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

TITLE = "Floor plain"
PAGE = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
        "<body><h1>Plain</h1><p>A page of text with no script.</p></body></html>" % TITLE)
ENGINE = ("WebKitWebProcess", "WebKitNetworkProcess")


def sample(proc, settle):
    time.sleep(settle)
    by_name, rss, pss = measure.memory(proc.pid)
    return {name: (r, s) for name, (_, r, s) in by_name.items()}, rss, pss


def qelm_run(dist, url, work, i, settle):
    folder = os.path.join(work, "qelm-%d" % i)
    shutil.copytree(dist, folder, symlinks=True, ignore=shutil.ignore_patterns("WebData", "WebCache"))
    trace = os.path.join(folder, "trace.txt")
    shell = measure.Shell(folder, url, trace)
    try:
        tab = measure.wait_event(trace, lambda e: e[1] == "tab-created", 60)
        if not tab or not measure.wait_event(trace, lambda e: e[1] == "title" and e[2] == tab[2], 60):
            raise RuntimeError("Qelm: no title")
        return sample(shell.proc, settle)
    finally:
        shell.close()
        shutil.rmtree(folder, ignore_errors=True)


def other_run(argv, title, work, i, settle):
    env = dict(os.environ, HOME=os.path.join(work, "home-%d-%d" % (i, time.monotonic_ns())))
    os.makedirs(env["HOME"])
    proc = subprocess.Popen(argv, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not measure.window_of(title, 60):
            raise RuntimeError("%s: no window titled %s" % (os.path.basename(argv[0]), title))
        return sample(proc, settle)
    finally:
        measure.end_tree(proc, [p for p in measure.tree(proc.pid)[0] if p != proc.pid])


def medians(samples):
    names = sorted({n for s in samples for n in s[0]})
    per = {n: (statistics.median(s[0].get(n, (0.0, 0.0))[0] for s in samples),
               statistics.median(s[0].get(n, (0.0, 0.0))[1] for s in samples)) for n in names}
    return per, statistics.median(s[1] for s in samples), statistics.median(s[2] for s in samples)


def print_tree(label, m):
    per, rss, pss = m
    print("  %s: tree RSS %.1f MiB, PSS %.1f MiB" % (label, rss, pss))
    for name, (r, s) in sorted(per.items(), key=lambda kv: -kv[1][0]):
        print("    %-22s RSS %7.1f MiB  PSS %7.1f MiB" % (name, r, s))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", default=os.path.join(here, "..", "..", "build", "dist"))
    parser.add_argument("--window", default=os.path.join(here, "..", "..", "build", "bench", "bench_gtk_window"))
    parser.add_argument("--surf", default=shutil.which("surf") or "")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=3.0, help="seconds from the title to the sample")
    args = parser.parse_args()
    dist, window = os.path.abspath(args.dist), os.path.abspath(args.window)
    for path in (os.path.join(dist, "Qelm"), window):
        if not os.path.exists(path):
            sys.exit("%s is not built (./scripts/build.sh)" % path)
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display; run bench/programs/run.sh --floor")
    work = tempfile.mkdtemp(prefix="qelm-floor-")
    pages = os.path.join(work, "pages")
    os.mkdir(pages)
    with open(os.path.join(pages, "plain.html"), "w") as f:
        f.write(PAGE)
    server = measure.start_server(pages)
    url = "http://127.0.0.1:%d/plain.html" % server.server_address[1]
    runs = {"qelm": [], "surf": [], "window": []}
    try:
        # The first GTK program on a display checks its GL visuals and leaves the answer on the
        # root window for the later ones, as a desktop's session has it: a launch not counted.
        other_run([window, "GTK window"], "GTK window", work, -1, 0)
        for i in range(args.runs):
            runs["qelm"].append(qelm_run(dist, url, work, i, args.settle))
            if args.surf:
                runs["surf"].append(other_run([args.surf, url], TITLE, work, i, args.settle))
            runs["window"].append(other_run([window, "GTK window"], "GTK window", work, i, args.settle))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    print("One plain tab, medians of %d launches, sampled %.1f s after the title:" % (args.runs, args.settle))
    qelm = medians(runs["qelm"])
    print_tree("Qelm", qelm)
    engine_rss = qelm[1] - qelm[0].get("Qelm", (0.0, 0.0))[0]
    bare = medians(runs["window"])[1]
    print("  a bare GTK 3 window: RSS %.1f MiB" % bare)
    print("  Qelm's tree without the shell: RSS %.1f MiB; with a bare window for the shell: %.1f MiB"
          % (engine_rss, engine_rss + bare))
    if runs["surf"]:
        surf = medians(runs["surf"])
        print_tree("surf", surf)
        print("  RSS against surf's tree: Qelm %.3fx; its engine's processes %.3fx; "
              "with a bare window for the shell %.3fx"
              % (qelm[1] / surf[1], engine_rss / surf[1], (engine_rss + bare) / surf[1]))


if __name__ == "__main__":
    main()
