#!/usr/bin/env python3
"""Large view: a view file of many entries (300 by default) is handed over to a running Brisklet,
then every tab but the home tab is closed with Close All (Ctrl+Shift+W, the confirmation answered
with Enter).

On a virtual X display (Xvfb, a window manager, a private session bus and the accessibility bus,
as whole_bench.py sets them up), with a fresh home each run:
- the program starts on its DMS home page (127.0.0.1); the PSS of the program with all its
  engine processes is taken once it has settled ("before");
- the view is handed over (measured: when the program answers the hand-over, which it does once
  it has taken the view); while its tabs are made, a client makes round trips over the
  hand-over socket every 20 ms (a message of a code the program ignores, answered at once by
  its user-interface thread): measured are the longest round trip and the time until the last
  tab exists;
- Close All; the PSS is taken again about 10 s later, and once the program has been idle for
  half a minute ("after").

Prints, per program, the medians of: the longest round trip while the view opens, the time to
open it, PSS before, the peak, PSS after, and the ratio after / before (the target: at most 1.2).

Usage: large_view_bench.py BUILD_BIN_DIR [--baseline BIN_DIR] [--runs N] [--entries N]
"""
import argparse
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "whole"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "storm"))
import whole_bench as wb  # noqa: E402
import popup_storm_bench as ps  # noqa: E402


def write_view(folder, host, entries):
    path = os.path.join(folder, "Large.kgp")
    with open(path, "w") as f:
        f.write("[KeeperGroup]\r\n")
        for i in range(entries):
            f.write("Stock %d=http://%s/?tab=%d\r\n" % (i, host, i))
    return path


def hand_over_view(runtime_dir, path):
    """Hands the view over; the answer comes once the window has taken it (a program that makes
    every tab before answering answers late)."""
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(600)
    s.connect(os.path.join(runtime_dir, ps.SOCKET_NAME))
    data = path.encode()
    s.sendall(struct.pack("<II", 1, len(data)) + data)
    s.recv(4)
    s.close()


def press_close_all(env, pid):
    windows = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                             env=env, capture_output=True, text=True, timeout=30).stdout.split()
    if not windows:
        sys.exit("no window of the program to send keys to")
    window = windows[0]
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, timeout=30)
    subprocess.run(["xdotool", "key", "--window", window, "ctrl+shift+w"], env=env, timeout=30,
                   check=True)
    # The confirmation box, when it comes, is answered with its default button.
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Return"], env=env, timeout=30)


def run_once(bin_dir, mode, server, host, entries):
    home, env = wb.fresh_home(mode)
    folder = wb.program_folder(bin_dir, host)
    views = tempfile.mkdtemp(prefix="brisk-views-")
    view = write_view(views, host, entries)
    proc = None
    try:
        proc, _ = wb.launch([os.path.join(folder, "brisklet")], env, server)
        if not server.wait_loaded(1, 60):
            sys.exit("brisklet never loaded its home tab")
        before = ps.settled_pss(proc.pid)
        tree = wb.process_tree(proc.pid)
        own = wb.pss_kib([proc.pid])
        print("    before: %d processes, the program's own %.0f MiB, the others %.0f MiB"
              % (len(tree), own / 1024, (wb.pss_kib(tree) - own) / 1024), flush=True)
        server.loaded.clear()
        sampler = ps.PeakSampler(proc.pid)
        sampler.start()
        prober = ps.Prober(env["XDG_RUNTIME_DIR"])
        prober.start()
        start = time.monotonic()
        hand_over_view(env["XDG_RUNTIME_DIR"], view)
        answered = time.monotonic() - start
        ok = server.wait_loaded(entries, 60 + entries)
        opened = time.monotonic() - start
        prober.stop()
        if not ok:
            sys.exit("only %d of %d pages of the view loaded" % (len(server.loaded), entries))
        time.sleep(3)
        sampler.stop()
        press_close_all(env, proc.pid)
        soon = ps.settled_pss(proc.pid, samples=5)
        # Idle for half a minute after Close All: what the program keeps for good.
        time.sleep(15)
        after = ps.settled_pss(proc.pid, samples=5)
        tree = wb.process_tree(proc.pid)
        own = wb.pss_kib([proc.pid])
        print("    after Close All: %d processes, the program's own %.0f MiB, the others %.0f MiB"
              % (len(tree), own / 1024, (wb.pss_kib(tree) - own) / 1024), flush=True)
        longest = max(prober.times) if prober.times else float("nan")
        return {"answered": answered, "longest": longest, "opened": opened, "before": before,
                "peak": sampler.peak, "soon": soon, "after": after, "failures": prober.failures}
    finally:
        if proc:
            wb.stop(proc)
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(views, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--baseline", help="a build to compare with")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--entries", type=int, default=300)
    args = parser.parse_args()
    server = wb.Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = "127.0.0.1:%d" % server.server_address[1]
    programs = {"build": args.bin_dir}
    if args.baseline:
        programs["baseline"] = args.baseline
    results = {name: [] for name in programs}
    with wb.Mode("display") as mode:
        print("== display (%s) (load %s)" % (mode.note, " ".join(
            open("/proc/loadavg").read().split()[:3])), flush=True)
        for _ in range(args.runs):
            for name, bin_dir in programs.items():
                r = run_once(bin_dir, mode, server, host, args.entries)
                results[name].append(r)
                print("  %s: hand-over answered after %.3f s, longest round trip %.3f s, "
                      "opened in %.1f s, PSS before %.0f MiB, "
                      "peak %.0f MiB, 10 s after Close All %.0f MiB, 30 s after %.0f MiB "
                      "(ratio %.2f)"
                      % (name, r["answered"], r["longest"], r["opened"], r["before"] / 1024,
                         r["peak"] / 1024, r["soon"] / 1024, r["after"] / 1024,
                         r["after"] / r["before"]),
                      flush=True)
    for name, rs in results.items():
        med = {k: statistics.median(r[k] for r in rs) for k in rs[0]}
        ratio = statistics.median(r["after"] / r["before"] for r in rs)
        print("%s, %d-entry view, median of %d: hand-over answered after %.3f s, longest round "
              "trip while opening %.3f s, "
              "opened in %.1f s, PSS before %.0f MiB, peak %.0f MiB, after Close All %.0f MiB, "
              "after/before %.2f"
              % (name, args.entries, len(rs), med["answered"], med["longest"], med["opened"],
                 med["before"] / 1024, med["peak"] / 1024, med["after"] / 1024, ratio),
              flush=True)


if __name__ == "__main__":
    main()
