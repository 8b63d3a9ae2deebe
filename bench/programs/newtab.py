#!/usr/bin/env python3
"""A new tab's page, two ways, under the X display in $DISPLAY: a click on a target=_blank link ->
the new tab's title on the window (the pointer resting on the link --hover ms first), against the same page typed into the address box of a new tab
(the add-tab button, the address, Enter) -> its title. Each run is a fresh launch from a fresh copy
of the program folder whose first tab has loaded the link's page; the two ways alternate, and with
--vs a second program folder takes its turn after each, so before and after are compared in the
same run, pair by pair. Prints median and 90th percentile of each, the ratio link / typed, and the
steps of the link's way from the trace of both programs (QELM_TRACE).

Run through bench/programs/run.sh --newtab (which provides a virtual display), or with DISPLAY set.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

import measure

LINK_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench link</title></head>
<body style="margin:0;background:#20a040">
<a href="{target}" target="_blank" style="display:block;width:100%;height:100vh"></a>
</body></html>"""

# Client points of the shipped skin at one tab: the add-tab button beside the first tab, and the
# address edit (214..439, 76..94).
ADD_TAB = (215, 52)
ADDRESS = (300, 84)

# The steps of a link's new tab in the trace, in order (event, which tab: "old" the clicked page's,
# "new" the new tab's, None any).
LINK_STEPS = (("host-new-window", "old"), ("new-url", None), ("tab-created", "new"), ("host-open-url", "new"),
              ("host-navigate", "new"), ("host-commit", "new"), ("host-title", "new"), ("title", "new"))


def now_ms():
    return time.monotonic() * 1000.0


class Run:
    """One launch with the link's page in its first tab, loaded, its window found."""

    def __init__(self, dist, base, work, name):
        self.folder = os.path.join(work, name)
        shutil.copytree(dist, self.folder, symlinks=True, ignore=shutil.ignore_patterns("WebData", "WebCache"))
        self.trace = os.path.join(work, name + ".txt")
        self.shell = measure.Shell(self.folder, base + "/link.html", self.trace)
        first = measure.wait_event(self.trace, lambda e: e[1] == "tab-created", 60)
        if not first or not measure.wait_event(
                self.trace, lambda e: e[1] == "download-complete" and e[2] == first[2], 60):
            raise RuntimeError("the first page did not load")
        self.first = first[2]
        self.window = measure.window_of("Bench link-" + measure.SHELL_CAPTION)
        if not self.window:
            raise RuntimeError("no window")
        measure.xdotool("windowactivate", "--sync", self.window)
        self.g = measure.geometry(self.window)
        time.sleep(1.0)  # the engine settles, as a user reads the page before clicking

    def at(self, point):
        return str(self.g["X"] + point[0]), str(self.g["Y"] + point[1])

    def new_tab(self, before_ms):
        return measure.wait_event(self.trace, lambda e: e[1] == "tab-created" and e[2] > self.first, before_ms)

    def title_of(self, tab, timeout=30):
        return measure.wait_event(self.trace, lambda e: e[1] == "title" and e[2] == tab and "Bench page" in e[3],
                                  timeout)

    def close(self):
        self.shell.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def link_run(run, hover_ms):
    """ms from the click to the new tab's title, and the steps (ms after the click); the pointer
    rests on the link hover_ms before the click, as a user's does."""
    spot = (run.g["WIDTH"] // 2, run.g["HEIGHT"] // 2)
    measure.xdotool("mousemove", *run.at(spot))
    time.sleep(hover_ms / 1000.0)
    clicked = now_ms()
    measure.xdotool("click", "1")
    created = run.new_tab(10)
    if not created:
        print("  no new tab from the click", file=sys.stderr)
        return None, {}
    title = run.title_of(created[2])
    if not title:
        print("  no title; the trace ends: %s" % measure.read_trace(run.trace)[-8:], file=sys.stderr)
        return None, {}
    steps = {}
    for event, which in LINK_STEPS:
        tab = {"old": run.first, "new": created[2], None: None}[which]
        hit = next((e for e in measure.read_trace(run.trace)
                    if e[1] == event and (tab is None or e[2] == tab) and e[0] >= clicked - 1), None)
        if hit:
            steps[event] = hit[0] - clicked
    return title[0] - clicked, steps


def typed_run(run, url):
    """ms from Enter in a new tab's address box to its title."""
    measure.xdotool("mousemove", *run.at(ADD_TAB), "click", "1")
    created = run.new_tab(10)
    if not created:
        return None
    time.sleep(0.5)  # the start page shows, as it would before a user types
    measure.xdotool("mousemove", *run.at(ADDRESS), "click", "1")
    time.sleep(0.2)
    measure.xdotool("key", "ctrl+a")
    measure.xdotool("type", "--delay", "10", url)
    time.sleep(0.2)
    entered = now_ms()
    measure.xdotool("key", "Return")
    title = run.title_of(created[2])
    return title and title[0] - entered


def figures(values):
    if not values:
        return "no samples"
    return "median %6.0f ms, p90 %6.0f ms (min %.0f, max %.0f, n=%d)" % (
        statistics.median(values), measure.percentile(values, 90), min(values), max(values), len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dist", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "dist"))
    parser.add_argument("--vs", help="a second program folder, run in turn with --dist")
    parser.add_argument("--runs", type=int, default=10, help="runs of each way (and of each folder)")
    parser.add_argument("--hover", type=int, default=300, help="ms the pointer rests on the link before the click")
    parser.add_argument("--cross-site", action="store_true",
                        help="the link (and the typed address) names the server as localhost, the link's page 127.0.0.1")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display; run bench/programs/run.sh --newtab")
    dists = [("A", os.path.abspath(args.dist))] + ([("B", os.path.abspath(args.vs))] if args.vs else [])
    for _, d in dists:
        if not os.path.exists(os.path.join(d, "Qelm")):
            sys.exit("Qelm is not built in %s" % d)
    work = tempfile.mkdtemp(prefix="qelm-newtab-")
    pages = os.path.join(work, "pages")
    os.mkdir(pages)
    measure.write_fixtures(pages)
    server = measure.start_server(pages)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    target = ("http://localhost:%d" % server.server_address[1] if args.cross_site else base) + "/page.html"
    with open(os.path.join(pages, "link.html"), "w") as f:
        f.write(LINK_PAGE.format(target=target))
    res = {name: {"link": [], "typed": [], "steps": []} for name, _ in dists}
    try:
        for i in range(args.runs):
            for name, d in dists:
                for way in ("link", "typed") if i % 2 == 0 else ("typed", "link"):
                    run = Run(d, base, work, "%s-%s-%d" % (name, way, i))
                    try:
                        if way == "link":
                            ms, steps = link_run(run, args.hover)
                            if steps:
                                res[name]["steps"].append(steps)
                        else:
                            ms = typed_run(run, target)
                    finally:
                        run.close()
                    if ms is None:
                        print("  %s run %d (%s): no title" % (name, i + 1, way), file=sys.stderr)
                    else:
                        res[name][way].append(ms)
                    time.sleep(0.3)
        for name, d in dists:
            r = res[name]
            print("%s %s" % (name, d))
            print("  target=_blank click -> new tab's title  " + figures(r["link"]))
            print("  typed in a new tab, Enter -> title      " + figures(r["typed"]))
            if r["link"] and r["typed"]:
                print("  link / typed: median %.2fx, p90 %.2fx" % (
                    statistics.median(r["link"]) / statistics.median(r["typed"]),
                    measure.percentile(r["link"], 90) / measure.percentile(r["typed"], 90)))
            print("  link's steps (ms after the click, median [min-max]):")
            for event, _ in LINK_STEPS:
                v = [s[event] for s in r["steps"] if event in s]
                if v:
                    print("    %-16s %6.0f  [%.0f-%.0f]" % (event, statistics.median(v), min(v), max(v)))
        if len(dists) == 2:
            for way in ("link", "typed"):
                a, b = res["A"][way], res["B"][way]
                pairs = [x / y for x, y in zip(a, b)]
                if pairs:
                    print("A/B %s, pair by pair: median %.2fx (min %.2f, max %.2f)" % (
                        way, statistics.median(pairs), min(pairs), max(pairs)))
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
