#!/usr/bin/env python3
"""Popup storm: a page of another site (a second local origin) calls window.open 500 times,
once as soon as it has loaded (no gesture) and once in answer to a click (a gesture).

For each case, on a virtual X display (Xvfb, a window manager, a private session bus and the
accessibility bus, as whole_bench.py sets them up), with a fresh home each time:
- the program starts on its DMS home page (127.0.0.1) and gets a second DMS tab handed over;
- memory: PSS of the program and all its engine processes, settled, before the storm;
- the storm page (localhost, the same server) is handed into that second tab; with a gesture,
  xdotool clicks into the page. Every window the page gets loads a page that closes itself.
  Once no more of its windows have come for 10 s, the storm page leaves for a DMS page again (or, too busy to
  hear that, is sent there with a hand-over into the active tab);
- responsiveness: all the while, a client makes round trips over the hand-over socket (a message
  of a code the program ignores, answered at once by its user-interface thread) every 20 ms;
  their times are the time the window takes to answer anything;
- memory again, settled, once the storm page has gone; and its ratio to the value before.

Usage: popup_storm_bench.py BUILD_BIN_DIR [--runs N] [--windows N]
"""
import argparse
import http.server
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "whole"))
import whole_bench as wb  # noqa: E402

SOCKET_NAME = "briskHidden-0F2B2465-6506-462A-9E01-CC67792CCCD4"
IGNORED_CODE = 3

DMS = b"""<!doctype html><html><head><title>DMS</title></head><body><h1>Dealer desk</h1>
<script>window.addEventListener('load', function () {
  new Image().src = '/beacon/loaded' + location.search;
});</script></body></html>"""

# {dms} is the DMS address the page goes back to; {count} the windows it asks for.
STORM = """<!doctype html><html><head><title>Storm</title></head>
<body style="margin:0"><button id="b" style="width:100vw;height:100vh">go</button><script>
function beacon(what) {{ new Image().src = '/beacon/' + what; }}
function storm() {{
  var got = [];
  for (var i = 0; i < {count}; ++i) {{
    var w = window.open('/child?' + i, '_blank');
    if (w) got.push(w);
  }}
  beacon('stormdone?opened=' + got.length);
  // The page leaves for the DMS when the benchmark says so.
  var wait = setInterval(function () {{
    fetch('/leave').then(function (r) {{ return r.text(); }}).then(function (t) {{
      if (t === 'go') {{ clearInterval(wait); location.href = '{dms}'; }}
    }});
  }}, 200);
}}
if (location.search.indexOf('gesture=1') >= 0) {{
  document.getElementById('b').addEventListener('click', storm);
  window.addEventListener('load', function () {{ beacon('stormready'); }});
}} else {{
  window.addEventListener('load', storm);
}}
</script></body></html>"""

CHILD = b"""<!doctype html><html><head><title>Child</title></head><body>child<script>
window.addEventListener('load', function () {
  new Image().src = '/beacon/child';
  setTimeout(function () { window.close(); }, 0);
});</script></body></html>"""


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.beacons = []
        self.cond = threading.Condition()
        self.count = 500
        self.leave = False

    def reset(self):
        with self.cond:
            self.beacons = []
            self.leave = False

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
                self.server.beacons.append(path[len("/beacon/"):])
                self.server.cond.notify_all()
            body, kind = b"", "image/gif"
        elif path.startswith("/favicon"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        elif path.startswith("/leave"):
            body, kind = (b"go" if self.server.leave else b"wait"), "text/plain"
        elif path.startswith("/storm"):
            dms = "http://127.0.0.1:%d/?tab=post" % self.server.server_address[1]
            body, kind = STORM.format(dms=dms, count=self.server.count).encode(), "text/html"
        elif path.startswith("/child"):
            body, kind = CHILD, "text/html"
        else:
            body, kind = DMS, "text/html"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def hand_over(runtime_dir, code, text):
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(30)
    s.connect(os.path.join(runtime_dir, SOCKET_NAME))
    data = text.encode()
    s.sendall(struct.pack("<II", code, len(data)) + data)
    reply = s.recv(4)
    s.close()
    return reply


class Prober(threading.Thread):
    """Round trips over the hand-over socket every `interval` seconds until stopped."""

    def __init__(self, runtime_dir, interval=0.02):
        super().__init__(daemon=True)
        self.runtime_dir = runtime_dir
        self.interval = interval
        self.times = []
        self.failures = 0
        self.halt = threading.Event()

    def run(self):
        while not self.halt.is_set():
            start = time.monotonic()
            try:
                hand_over(self.runtime_dir, IGNORED_CODE, "ping")
                self.times.append(time.monotonic() - start)
            except OSError:
                self.failures += 1
            self.halt.wait(max(0.0, self.interval - (time.monotonic() - start)))

    def stop(self):
        self.halt.set()
        self.join()


class PeakSampler(threading.Thread):
    """The highest PSS of the whole program, sampled every second until stopped."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.peak = 0
        self.halt = threading.Event()

    def run(self):
        while not self.halt.wait(1.0):
            self.peak = max(self.peak, wb.pss_kib(wb.process_tree(self.pid)))

    def stop(self):
        self.halt.set()
        self.join()


def settled_pss(pid, samples=5):
    """The median of a few samples a second apart, after the engine has had time to settle."""
    time.sleep(5)
    values = []
    for _ in range(samples):
        values.append(wb.pss_kib(wb.process_tree(pid)))
        time.sleep(1)
    return statistics.median(values)


def click_into_page(env, pid):
    windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                             env=env, capture_output=True, text=True, timeout=30).stdout.split()
    if not windows:
        sys.exit("no window of the program to click into")
    window = windows[-1]
    geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                              capture_output=True, text=True, timeout=10).stdout
    values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
    x = int(values["X"]) + int(values["WIDTH"]) // 2
    y = int(values["Y"]) + int(values["HEIGHT"]) * 2 // 3
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, timeout=10,
                   check=True)


def run_case(args, mode, server, gesture):
    host = "127.0.0.1:%d" % server.server_address[1]
    foreign = "localhost:%d" % server.server_address[1]
    home, env = wb.fresh_home(mode)
    folder = wb.program_folder(args.bin_dir, host)
    server.reset()
    proc = subprocess.Popen([os.path.join(folder, "brisklet")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        runtime = env["XDG_RUNTIME_DIR"]
        if not server.wait_for(lambda b: any(x.startswith("loaded") for x in b), 90):
            sys.exit("the program never loaded its home page")
        end = time.monotonic() + 30
        while not os.path.exists(os.path.join(runtime, SOCKET_NAME)):
            if time.monotonic() > end:
                sys.exit("no hand-over socket")
            time.sleep(0.1)
        hand_over(runtime, 1, "http://%s/?tab=pre" % host)
        if not server.wait_for(lambda b: "loaded?tab=pre" in b, 60):
            sys.exit("the second DMS tab never loaded")
        before = settled_pss(proc.pid)

        prober = Prober(runtime)
        prober.start()
        peak = PeakSampler(proc.pid)
        peak.start()
        time.sleep(1)
        idle = list(prober.times)
        hand_over(runtime, 2, "http://%s/storm?gesture=%d" % (foreign, int(gesture)))
        if gesture:
            if not server.wait_for(lambda b: "stormready" in b, 60):
                sys.exit("the storm page never loaded")
            click_into_page(env, proc.pid)
        storm_start = time.monotonic()
        if not server.wait_for(lambda b: any(x.startswith("stormdone") for x in b), 300):
            sys.exit("the storm never ran")
        storm_s = time.monotonic() - storm_start
        done = [x for x in server.beacons if x.startswith("stormdone")][0]
        opened = int(urllib.parse.parse_qs(done.split("?", 1)[1])["opened"][0])
        # The windows that did open have loaded and closed themselves once no child page has
        # come for a few seconds.
        seen, quiet_since = -1, time.monotonic()
        while time.monotonic() - quiet_since < 10:
            children = sum(1 for x in server.beacons if x == "child")
            if children != seen:
                seen, quiet_since = children, time.monotonic()
            time.sleep(0.2)
        server.leave = True
        leave_start = time.monotonic()
        left_by_itself = server.wait_for(lambda b: "loaded?tab=post" in b, 150)
        leave_s = time.monotonic() - leave_start
        if not left_by_itself:
            # A page too busy to hear it is sent away like any page the user leaves.
            hand_over(runtime, 2, "http://%s/?tab=post" % host)
        left = server.wait_for(lambda b: "loaded?tab=post" in b, 120)
        during = prober.times[len(idle):]
        prober.stop()
        peak.stop()
        if not left:
            sys.exit("the storm page never left (%d windows opened)" % opened)
        children = sum(1 for x in server.beacons if x == "child")
        after = settled_pss(proc.pid)
        return {"opened": opened, "children": children, "before": before, "after": after,
                "left_by_itself": left_by_itself, "leave_s": leave_s, "peak": peak.peak, "storm_s": storm_s,
                "idle": idle, "during": during, "failures": prober.failures}
    finally:
        wb.stop(proc)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--windows", type=int, default=500)
    args = parser.parse_args()
    if not shutil.which("xdotool"):
        sys.exit("xdotool is needed for the click")
    server = Server()
    server.count = args.windows
    threading.Thread(target=server.serve_forever, daemon=True).start()
    with wb.Mode("display") as mode:
        print("== display (%s) (load %s)" % (mode.note, " ".join(
            open("/proc/loadavg").read().split()[:3])), flush=True)
        for gesture in (False, True):
            results = [run_case(args, mode, server, gesture) for _ in range(args.runs)]
            during = [t * 1000 for r in results for t in r["during"]]
            idle = [t * 1000 for r in results for t in r["idle"]]
            ratios = [r["after"] / r["before"] for r in results]
            print("%s: %d window.open calls, windows opened %s, child pages loaded %s" % (
                "with a gesture" if gesture else "without a gesture", args.windows,
                [r["opened"] for r in results], [r["children"] for r in results]), flush=True)
            print("  hand-over round trips during the storm: %d, median %.1f ms, 99th %.1f ms, "
                  "max %.1f ms (idle median %.1f ms); failed %d" % (
                      len(during), statistics.median(during), percentile(during, 0.99),
                      max(during), statistics.median(idle) if idle else float("nan"),
                      sum(r["failures"] for r in results)), flush=True)
            print("  storm ran %s s; the page left by itself %s, after %s s; peak PSS %s MiB" % (
                [round(r["storm_s"], 1) for r in results], [r["left_by_itself"] for r in results],
                [round(r["leave_s"], 1) for r in results],
                [round(r["peak"] / 1024, 1) for r in results]), flush=True)
            print("  PSS before %s MiB, after the page has gone %s MiB; ratio median %.3f "
                  "(each %s)" % (
                      [round(r["before"] / 1024, 1) for r in results],
                      [round(r["after"] / 1024, 1) for r in results],
                      statistics.median(ratios), [round(x, 3) for x in ratios]), flush=True)


if __name__ == "__main__":
    main()
