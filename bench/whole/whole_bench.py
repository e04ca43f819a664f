#!/usr/bin/env python3
"""Whole-process benchmarks: Brisklet against a bare QtWebEngine program (bare_browser).

1. Start-up: from process start to the home page's load event (the page reports it to the
   benchmark's own server), median of N warm starts each.
2. Memory: proportional set size (PSS) summed over the program and its engine processes with
   10 and with 30 DMS tabs open (Brisklet: the home tab plus the other addresses handed over,
   each coming to the front as it opens; bare: one view each, only the first ever shown; "bare,
   each shown": the same views each brought to the front once in turn), and the memory each tab
   past the tenth adds.

Both are measured in two display modes, the programs taking turns within each:
- offscreen: Qt's offscreen platform;
- display: a virtual X display (Xvfb 1280x1024, a window manager when openbox is installed)
  with a private D-Bus session bus and the AT-SPI accessibility bus running on it, as on a
  desktop.

Both programs are started as a person starts them: no engine switches in their environment.
With --equal-flags each measurement is repeated, as a second line, with both programs given the
same engine switches (EQUAL_FLAGS below).

Usage: whole_bench.py BUILD_BIN_DIR [--runs N] [--memory-runs N] [--mode offscreen|display]
       [--only startup|memory] [--block-list N] [--equal-flags]
Prints the medians and the ratios Brisklet / bare for each mode.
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

# The second line of --equal-flags: both programs with the same engine switches.
EQUAL_FLAGS = "--disable-gpu --disable-background-networking"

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


def fresh_home(mode):
    home = tempfile.mkdtemp(prefix="brisk-bench-")
    env = dict(mode.env)
    for var, sub in (("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                     ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                     ("XDG_RUNTIME_DIR", "runtime")):
        os.makedirs(os.path.join(home, sub), mode=0o700)
        env[var] = os.path.join(home, sub)
    env["HOME"] = home
    # As a person starts the programs, unless both are to get the same switches.
    env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)
    env.pop("QT_QUICK_BACKEND", None)
    if mode.flags:
        env["QTWEBENGINE_CHROMIUM_FLAGS"] = mode.flags
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return home, env


def write_block_list(env, entries):
    """A block file of `entries` lines of the shapes people keep, in the program's data folder."""
    folder = os.path.join(env["XDG_DATA_HOME"], "Marrowby", "brisk")
    os.makedirs(folder, exist_ok=True)
    words = ("ads", "banner", "track", "pixel", "stats", "promo", "click", "metrics")
    with open(os.path.join(folder, "block.dat"), "w") as f:
        for i in range(entries):
            host = "%s%d.example%d.com" % (words[i % len(words)], i, i % 500)
            shape = i % 10
            if shape < 5:
                f.write(host + "\n")
            elif shape < 7:
                f.write("*.%s/*\n" % host.split(".", 1)[1])
            elif shape < 9:
                f.write("%s/%s/\n" % (host, words[i % 7]))
            else:
                f.write("*%s%d*\n" % (words[i % 5], i))


class Mode:
    """Where the programs show their windows: offscreen, or a virtual X display with a window
    manager, a private session bus and the accessibility bus."""

    def __init__(self, name):
        self.name = name
        self.env = dict(os.environ)
        self.procs = []
        self.note = ""
        self.flags = None  # engine switches given to both programs; None as a person starts them

    def __enter__(self):
        if self.name == "offscreen":
            self.env["QT_QPA_PLATFORM"] = "offscreen"
            return self
        self.env["QT_QPA_PLATFORM"] = "xcb"
        for var in ("WAYLAND_DISPLAY", "QT_ACCESSIBILITY", "NO_AT_BRIDGE"):
            self.env.pop(var, None)
        read_end, write_end = os.pipe()
        self.procs.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.__exit__()
            sys.exit("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.procs.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
        launcher = shutil.which("at-spi-bus-launcher") or "/usr/libexec/at-spi-bus-launcher"
        if os.path.exists(launcher):
            self.procs.append(subprocess.Popen([launcher, "--launch-immediately"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            self.note += "AT-SPI bus %s" % ("up" if self.wait_for_a11y_bus() else "NOT up")
        else:
            self.note += "no AT-SPI bus launcher"
        if shutil.which("openbox"):
            self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            self.note += ", openbox %s" % ("up" if self.wait_for_window_manager() else "NOT up")
        else:
            self.note += ", no window manager"
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.procs = []

    def poll(self, cmd, want=None, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                out = subprocess.run(cmd, env=self.env, capture_output=True, timeout=5)
                if out.returncode == 0 and (want is None or want in out.stdout):
                    return True
            except (OSError, subprocess.TimeoutExpired):
                return False
            time.sleep(0.1)
        return False

    def wait_for_a11y_bus(self):
        return self.poll(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                          "/org/a11y/bus", "org.a11y.Bus.GetAddress"], b"unix:")

    def wait_for_window_manager(self):
        if not shutil.which("xprop"):
            time.sleep(1)
            return True
        return self.poll(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], b"window id")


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


def pss_kib(pids):
    total = 0
    for p in pids:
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


def launch(cmd, env, server):
    server.loaded.clear()
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return proc, start


def startup(args, mode, server, host, variants):
    """Warm starts, as people meet them every morning: each variant gets a home of its own that
    one unmeasured start has already set up (the engine's profile, the settings). `variants`
    maps a name to (program, block list entries or None); they take turns."""
    results = {name: [] for name in variants}
    homes, folders = {}, {}
    for name, (program, entries) in variants.items():
        homes[name] = fresh_home(mode)
        folders[name] = program_folder(args.bin_dir, host) if program == "brisklet" else None
        if entries is not None:
            write_block_list(homes[name][1], entries)
    try:
        for i in range(args.runs + 1):
            for name, (program, _) in variants.items():
                _, env = homes[name]
                if program == "brisklet":
                    cmd = [os.path.join(folders[name], "brisklet")]
                else:
                    cmd = [os.path.join(args.bin_dir, "bare_browser"), "http://%s/" % host]
                proc, start = launch(cmd, env, server)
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


def memory_once(args, mode, server, host, name, tabs):
    """PSS of the whole process tree and of the program's own process with `tabs` DMS tabs."""
    addresses = ["http://%s/?tab=%d" % (host, i) for i in range(tabs)]
    home, env = fresh_home(mode)
    folder = None
    try:
        if name == "brisklet":
            folder = program_folder(args.bin_dir, host)
            proc, _ = launch([os.path.join(folder, "brisklet")], env, server)
            if not server.wait_loaded(1, 60):
                stop(proc)
                sys.exit("brisklet never loaded its home tab")
            for address in addresses[1:]:
                hand_over(env["XDG_RUNTIME_DIR"], address)
        else:
            show_each = ["--show-each"] if name == "bare-shown" else []
            proc, _ = launch([os.path.join(args.bin_dir, "bare_browser")] + show_each + addresses,
                             env, server)
        ok = server.wait_loaded(tabs, 30 + 6 * tabs)
        time.sleep(3)  # let the engine processes settle before counting
        result = (pss_kib(process_tree(proc.pid)), pss_kib([proc.pid])) if ok else None
        stop(proc)
        if not ok:
            sys.exit("%s did not load %d pages" % (name, tabs))
        return result
    finally:
        shutil.rmtree(home, ignore_errors=True)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


def memory(args, mode, server, host):
    """{(name, tabs): [(total KiB, main process KiB)]}, the programs taking turns."""
    results = {}
    for _ in range(args.memory_runs):
        for tabs in (10, 30):
            for name in PROGRAMS:
                results.setdefault((name, tabs), []).append(
                    memory_once(args, mode, server, host, name, tabs))
    return results


# Memory is measured for these, taking turns.
PROGRAMS = ("bare", "bare-shown", "brisklet")


def median_of(values, index):
    return statistics.median(v[index] for v in values)


def report_mode(args, mode, server, host):
    print("== %s%s%s (load %s)" % (mode.name, " (%s)" % mode.note if mode.note else "",
                                   ", both with %s" % mode.flags if mode.flags
                                   else ", as a person starts them",
                                   " ".join(open("/proc/loadavg").read().split()[:3])),
          flush=True)
    if args.only != "memory":
        variants = {"bare": ("bare", None), "brisklet": ("brisklet", None)}
        if args.block_list:
            variants = {"bare": ("bare", None), "brisklet": ("brisklet", 0),
                        "brisklet+list": ("brisklet", args.block_list)}
        r = startup(args, mode, server, host, variants)
        b, p = statistics.median(r["brisklet"]), statistics.median(r["bare"])
        print("start-up to the home page's load event, median of %d: brisklet %.3f s, bare %.3f s,"
              " ratio %.2f" % (args.runs, b, p, b / p), flush=True)
        if args.block_list:
            listed = statistics.median(r["brisklet+list"])
            print("start-up with a %d-entry block list: %.3f s, %+.0f ms against an empty list"
                  % (args.block_list, listed, (listed - b) * 1000), flush=True)
    if args.only != "startup":
        r = memory(args, mode, server, host)
        for tabs in (10, 30):
            b, p, q = r[("brisklet", tabs)], r[("bare", tabs)], r[("bare-shown", tabs)]
            print("PSS with %d DMS tabs, median of %d: brisklet %.1f MiB (own process %.1f), "
                  "bare %.1f MiB (own process %.1f), ratio %.2f; bare, each shown %.1f MiB "
                  "(own process %.1f), ratio %.2f"
                  % (tabs, args.memory_runs, median_of(b, 0) / 1024, median_of(b, 1) / 1024,
                     median_of(p, 0) / 1024, median_of(p, 1) / 1024,
                     median_of(b, 0) / median_of(p, 0), median_of(q, 0) / 1024,
                     median_of(q, 1) / 1024, median_of(b, 0) / median_of(q, 0)), flush=True)
        per_tab = {}
        for name in PROGRAMS:
            per_tab[name] = statistics.median(
                (m30[0] - m10[0]) / 20 / 1024 for m10, m30 in zip(r[(name, 10)], r[(name, 30)]))
        b, p, q = per_tab["brisklet"], per_tab["bare"], per_tab["bare-shown"]
        print("memory per extra tab (10 -> 30 tabs), median of %d: brisklet %.2f MiB, "
              "bare %.2f MiB, ratio %.2f; bare, each shown %.2f MiB, ratio %.2f"
              % (args.memory_runs, b, p, b / p if p else float("nan"), q,
                 b / q if q else float("nan")), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--runs", type=int, default=5, help="start-up pairs")
    parser.add_argument("--memory-runs", type=int, default=3)
    parser.add_argument("--mode", choices=("offscreen", "display"), action="append",
                        help="display mode(s); both when not given")
    parser.add_argument("--only", choices=("startup", "memory"))
    parser.add_argument("--block-list", type=int, default=0, metavar="ENTRIES",
                        help="also start Brisklet with a block list this long (and an empty one)")
    parser.add_argument("--equal-flags", action="store_true",
                        help="repeat with both programs given " + EQUAL_FLAGS)
    args = parser.parse_args()
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = "127.0.0.1:%d" % server.server_address[1]
    for name in args.mode or ("offscreen", "display"):
        with Mode(name) as mode:
            report_mode(args, mode, server, host)
            if args.equal_flags:
                mode.flags = EQUAL_FLAGS
                report_mode(args, mode, server, host)


if __name__ == "__main__":
    main()
