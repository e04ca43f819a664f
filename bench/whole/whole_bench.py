#!/usr/bin/env python3
"""Whole-process benchmarks: Brisklet against a bare QtWebEngine program (bare_browser).

1. Start-up: from process start to the home page's load event (the page reports it to the
   benchmark's own server), median of N warm starts each.
2. Memory: proportional set size (PSS) summed over the program and its engine processes with
   10 DMS tabs open (Brisklet: the home tab plus 9 addresses handed over; bare: 10 views).

Usage: whole_bench.py BUILD_BIN_DIR [--runs N]
Prints the medians and the ratios Brisklet / bare.
"""
import argparse
import http.server
import os
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

PAGE = b"""<!doctype html><html><head><title>DMS bench</title>
<style>body{font-family:sans-serif} td{padding:2px 8px}</style></head>
<body><h1>Dealer desk</h1><table>%s</table>
<script>window.addEventListener('load', function () {
  var i = new Image(); i.src = '/loaded?' + location.search.slice(1) + '&t=' + Date.now();
});</script></body></html>""" % b"".join(
    b"<tr><td>Stock %d</td><td>Vehicle %d</td><td>%d.00</td></tr>" % (i, i, i * 100) for i in range(200))


class Server(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.loaded = []
        self.cond = threading.Condition()

    def wait_loaded(self, count, timeout):
        end = time.monotonic() + timeout
        with self.cond:
            while len(self.loaded) < count:
                left = end - time.monotonic()
                if left <= 0:
                    return False
                self.cond.wait(left)
        return True


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/loaded"):
            with self.server.cond:
                self.server.loaded.append(time.monotonic())
                self.server.cond.notify_all()
            body, kind = b"", "image/gif"
        elif self.path.startswith("/favicon"):
            self.send_response(404)
            self.end_headers()
            return
        else:
            body, kind = PAGE, "text/html"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def fresh_home():
    home = tempfile.mkdtemp(prefix="brisk-bench-")
    env = dict(os.environ)
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                     ("XDG_RUNTIME_DIR", "runtime")):
        os.makedirs(os.path.join(home, sub), mode=0o700)
        env[var] = os.path.join(home, sub)
    env["HOME"] = home
    env["QT_QPA_PLATFORM"] = "offscreen"
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "--disable-gpu --disable-background-networking"
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return home, env


def program_folder(bin_dir, host):
    """A private copy of the program folder, so the benchmark's brisk.ini touches nothing."""
    folder = tempfile.mkdtemp(prefix="brisk-prog-")
    shutil.copy2(os.path.join(bin_dir, "brisklet"), folder)
    for sub in ("Languages", "DefData", "Sounds"):
        if os.path.isdir(os.path.join(bin_dir, sub)):
            shutil.copytree(os.path.join(bin_dir, sub), os.path.join(folder, sub))
    with open(os.path.join(folder, "brisk.ini"), "w") as f:
        f.write("[MAIN]\nHost=%s\n" % host)
    return folder


def process_tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except OSError:
                pass
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def pss_kib(pid):
    total = 0
    for p in process_tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def stop(proc):
    for p in reversed(process_tree(proc.pid)):
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass
    proc.wait()


def hand_over(runtime_dir, address):
    path = os.path.join(runtime_dir, "briskHidden-0F2B2465-6506-462A-9E01-CC67792CCCD4")
    data = address.encode()
    end = time.monotonic() + 30
    while True:
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(path)
            break
        except OSError:
            if time.monotonic() > end:
                raise
            time.sleep(0.1)
    s.sendall(struct.pack("<II", 1, len(data)) + data)
    s.recv(4)
    s.close()


def run(cmd, env, server, expected, timeout=60):
    server.loaded.clear()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, start


def startup(args, server, host):
    """Warm starts, as people meet them every morning: each program gets a home of its own that
    one unmeasured start has already set up (the engine's profile, the settings)."""
    results = {"brisklet": [], "bare": []}
    homes, folders = {}, {}
    for name in ("bare", "brisklet"):
        homes[name] = fresh_home()
        folders[name] = program_folder(args.bin_dir, host) if name == "brisklet" else None
    try:
        for i in range(args.runs + 1):
            for name in ("bare", "brisklet"):
                _, env = homes[name]
                if name == "brisklet":
                    cmd = [os.path.join(folders[name], "brisklet")]
                else:
                    cmd = [os.path.join(args.bin_dir, "bare_browser"), "http://%s/" % host]
                proc, start = run(cmd, env, server, 1)
                ok = server.wait_loaded(1, 60)
                if ok and i > 0:
                    results[name].append(server.loaded[0] - start)
                stop(proc)
                if not ok:
                    sys.exit("%s never loaded the page" % name)
    finally:
        for name in homes:
            shutil.rmtree(homes[name][0], ignore_errors=True)
            if folders[name]:
                shutil.rmtree(folders[name], ignore_errors=True)
    return results


def memory(args, server, host):
    results = {"brisklet": [], "bare": []}
    addresses = ["http://%s/?tab=%d" % (host, i) for i in range(10)]
    for i in range(args.runs):
        for name in ("bare", "brisklet"):
            home, env = fresh_home()
            folder = None
            if name == "brisklet":
                folder = program_folder(args.bin_dir, host)
                proc, _ = run([os.path.join(folder, "brisklet")], env, server, 10)
                if not server.wait_loaded(1, 60):
                    sys.exit("brisklet never loaded its home tab")
                for address in addresses[1:]:
                    hand_over(env["XDG_RUNTIME_DIR"], address)
            else:
                proc, _ = run([os.path.join(args.bin_dir, "bare_browser")] + addresses, env, server, 10)
            ok = server.wait_loaded(10, 90)
            time.sleep(3)  # let the engine processes settle before counting
            if ok:
                results[name].append(pss_kib(proc.pid))
            stop(proc)
            shutil.rmtree(home, ignore_errors=True)
            if folder:
                shutil.rmtree(folder, ignore_errors=True)
            if not ok:
                sys.exit("%s did not load 10 pages" % name)
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=("startup", "memory"))
    args = parser.parse_args()
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = "127.0.0.1:%d" % server.server_address[1]
    if args.only != "memory":
        r = startup(args, server, host)
        b, p = statistics.median(r["brisklet"]), statistics.median(r["bare"])
        print("start-up to the home page's load event, median of %d: brisklet %.3f s, bare %.3f s,"
              " ratio %.2f" % (args.runs, b, p, b / p))
    if args.only != "startup":
        r = memory(args, server, host)
        b, p = statistics.median(r["brisklet"]), statistics.median(r["bare"])
        print("PSS with 10 DMS tabs, median of %d: brisklet %.1f MiB, bare %.1f MiB, ratio %.2f"
              % (args.runs, b / 1024, p / 1024, b / p))


if __name__ == "__main__":
    main()
