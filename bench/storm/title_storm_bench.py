#!/usr/bin/env python3
"""Title storm: a page of another site (a second local origin) sets its title over and over, and
a DMS page handed over meanwhile has to load.

Two storms, each in a tab of its own that stays in front:
- "5001 titles": for (i = 0; i <= 5000; i++) document.title = 't' + i, once, on load;
- "endless": the same in a loop that never ends (the page's process is lost to it; the program's
  is not).

For each storm and each program given (the build under test, and a baseline build when asked),
on a virtual X display (Xvfb, a window manager, a private session bus and the accessibility bus,
as whole_bench.py sets them up), with a fresh home each time:
- the program starts on its DMS home page (127.0.0.1); the storm page (localhost, the same
  server) is handed over into a new tab;
- as soon as the page starts its loop (it says so to the server first), a DMS page is handed
  over into a new tab; measured: the time until that page has loaded (its load event reaches
  the server), up to a limit;
- for --window seconds from the start of the storm, whatever the page's load takes, a client
  makes round trips over the hand-over socket every 20 ms (a message of a code the program
  ignores, answered at once by its user-interface thread), and the PSS of the program's own
  process and of it with all its engine processes is sampled four times a second (the peaks are
  reported; the storm page's own engine process grows with an endless loop whatever the program
  does, the program's process should not).

Prints, per storm and program, the median load time of the DMS page and of the round trips, the
peak PSS, and the ratios of the build under test to the baseline.

Usage: title_storm_bench.py BUILD_BIN_DIR [--baseline BIN_DIR] [--runs N] [--limit SECONDS]
       [--window SECONDS]
"""
import argparse
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "whole"))
import whole_bench as wb  # noqa: E402
import popup_storm_bench as ps  # noqa: E402

DMS = b"""<!doctype html><html><head><title>DMS</title></head><body><h1>Dealer desk</h1>
<script>window.addEventListener('load', function () {
  new Image().src = '/beacon/loaded' + location.search;
});</script></body></html>"""

STORMS = {
    "5001 titles": """for (var i = 0; i <= 5000; i++) document.title = 't' + i;""",
    "endless": """for (var i = 0; ; i++) document.title = 't' + i;""",
}

STORM_PAGE = """<!doctype html><html><head><title>Storm</title></head><body>storm<script>
window.addEventListener('load', function () {{
  // The beacon leaves before the loop starts: an endless loop never gives the page back.
  var x = new XMLHttpRequest();
  x.open('GET', '/beacon/storm', false);
  x.send();
  {loop}
}});
</script></body></html>"""


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.beacons = []
        self.cond = threading.Condition()
        self.loop = ""

    def reset(self, loop):
        with self.cond:
            self.beacons = []
            self.loop = loop

    def wait_for(self, predicate, timeout):
        end = time.monotonic() + timeout
        with self.cond:
            while not predicate(self.beacons):
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path
        if path.startswith("/beacon/"):
            with self.server.cond:
                self.server.beacons.append((path[len("/beacon/"):], time.monotonic()))
                self.server.cond.notify_all()
            body, kind = b"", "text/plain"
        elif path.startswith("/favicon"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        elif path.startswith("/storm"):
            body, kind = STORM_PAGE.format(loop=self.server.loop).encode(), "text/html"
        else:
            body, kind = DMS, "text/html"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class PeakSampler(threading.Thread):
    """The highest PSS of the program's own process and of the whole program, sampled every
    `interval` seconds and once more when stopped."""

    def __init__(self, pid, interval=0.25):
        super().__init__(daemon=True)
        self.pid = pid
        self.interval = interval
        self.peak = 0
        self.own = 0
        self.halt = threading.Event()

    def sample(self):
        self.peak = max(self.peak, wb.pss_kib(wb.process_tree(self.pid)))
        self.own = max(self.own, wb.pss_kib([self.pid]))

    def run(self):
        while not self.halt.wait(self.interval):
            self.sample()

    def stop(self):
        self.halt.set()
        self.join()
        self.sample()


def seen(beacons, name):
    return any(b == name for b, _ in beacons)


def run_case(bin_dir, mode, server, loop, limit, window):
    host = "127.0.0.1:%d" % server.server_address[1]
    foreign = "localhost:%d" % server.server_address[1]
    home, env = wb.fresh_home(mode)
    folder = wb.program_folder(bin_dir, host)
    server.reset(loop)
    proc = subprocess.Popen([os.path.join(folder, "brisklet")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        runtime = env["XDG_RUNTIME_DIR"]
        if not server.wait_for(lambda b: seen(b, "loaded"), 90):
            sys.exit("the program never loaded its home page")
        end = time.monotonic() + 30
        while not os.path.exists(os.path.join(runtime, ps.SOCKET_NAME)):
            if time.monotonic() > end:
                sys.exit("no hand-over socket")
            time.sleep(0.1)
        time.sleep(2)
        prober = ps.Prober(runtime)
        prober.start()
        peak = PeakSampler(proc.pid)
        peak.start()
        ps.hand_over(runtime, 1, "http://%s/storm" % foreign)
        if not server.wait_for(lambda b: seen(b, "storm"), 60):
            sys.exit("the storm page never loaded")
        storm_start = time.monotonic()
        # The program is watched for as long in every run, however long the page takes.
        watch_end = threading.Timer(window, lambda: (prober.stop(), peak.stop()))
        watch_end.start()
        # A DMS page in a new tab, handed over as a desktop hands over a link. A program too
        # busy to answer within the client's time has still been sent the address.
        start = time.monotonic()
        try:
            ps.hand_over(runtime, 1, "http://%s/?tab=during" % host)
        except OSError:
            pass
        loaded = server.wait_for(lambda b: seen(b, "loaded?tab=during"), limit)
        load_s = time.monotonic() - start if loaded else float("inf")
        watch_end.join()
        return {"load_s": load_s, "trips": prober.times, "failures": prober.failures,
                "peak": peak.peak, "own": peak.own}
    finally:
        wb.stop(proc)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def summary(results):
    loads = [r["load_s"] for r in results]
    trips = [t * 1000 for r in results for t in r["trips"]]
    return {
        "load": statistics.median(loads),
        "loads": loads,
        "trip": statistics.median(trips) if trips else float("nan"),
        "trip99": ps.percentile(trips, 0.99) if trips else float("nan"),
        "failures": sum(r["failures"] for r in results),
        "peak": statistics.median([r["peak"] for r in results]) / 1024,
        "own": statistics.median([r["own"] for r in results]) / 1024,
    }


def fmt_s(value):
    return "> limit" if value == float("inf") else "%.2f s" % value


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--baseline", help="the bin folder of the build to compare with")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--limit", type=float, default=60.0,
                        help="how long the handed-over page may take (seconds)")
    parser.add_argument("--window", type=float, default=10.0,
                        help="how long the program is watched from the start of the storm")
    args = parser.parse_args()
    programs = [("this build", args.bin_dir)]
    if args.baseline:
        programs.append(("baseline", args.baseline))
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with wb.Mode("display") as mode:
        print("== display (%s) (load %s)" % (mode.note, " ".join(
            open("/proc/loadavg").read().split()[:3])), flush=True)
        for storm, loop in STORMS.items():
            figures = {name: [] for name, _ in programs}
            # The programs take turns, so a change in the machine's load hits both.
            for _ in range(args.runs):
                for name, bin_dir in programs:
                    figures[name].append(run_case(bin_dir, mode, server, loop, args.limit,
                                                   args.window))
            print("%s:" % storm, flush=True)
            sums = {name: summary(results) for name, results in figures.items()}
            for name, s in sums.items():
                print("  %-10s DMS page handed over during the storm loaded in median %s (each %s);"
                      " round trips median %.1f ms, 99th %.1f ms, failed %d; peak PSS of the "
                      "program's process %.0f MiB, with its engine processes %.0f MiB" % (
                          name, fmt_s(s["load"]), [fmt_s(x) for x in s["loads"]], s["trip"],
                          s["trip99"], s["failures"], s["own"], s["peak"]), flush=True)
            if "baseline" in sums:
                new, old = sums["this build"], sums["baseline"]
                ratio = (new["load"] / old["load"]) if old["load"] not in (0, float("inf")) \
                    else 0.0
                print("  ratio this build / baseline: page load %s, round trip %.3f, peak PSS of the "
                      "program's process %.3f, with its engine processes %.3f" % (
                          "%.3f" % ratio if old["load"] != float("inf")
                          else "< %.3f (baseline over the limit)" % (new["load"] / args.limit),
                          new["trip"] / old["trip"], new["own"] / old["own"],
                          new["peak"] / old["peak"]), flush=True)


if __name__ == "__main__":
    main()
