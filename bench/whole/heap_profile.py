#!/usr/bin/env python3
"""Heap profile of Brisklet's own process with N DMS tabs open, in either display mode.

Starts the program under heaptrack, hands over the other addresses as whole_bench.py does, waits
until every page has loaded and settled, prints the proportional set size of the program's own
process, and ends the program: what heaptrack then reports as not freed is what the open tabs
held at that moment.

Usage: heap_profile.py BUILD_BIN_DIR --tabs N [--mode offscreen|display] [--out FILE]
       [--settle SECONDS] [--no-heaptrack] [--arenas]
Then: heaptrack_print --print-leaks FILE.zst (or heaptrack_print -l -f FILE.zst).

--arenas (with --no-heaptrack; needs gdb) also prints what the allocator holds, arena by arena:
what it took from the system and how much of that is free. Memory that is in use cannot be
trimmed away; memory that is free but kept can.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import whole_bench  # noqa: E402


def child_pid(parent, name):
    """The pid of the first process called `name` under `parent`."""
    for pid in whole_bench.process_tree(parent):
        try:
            with open("/proc/%d/comm" % pid) as f:
                if f.read().strip() == name:
                    return pid
        except OSError:
            pass
    return None


def pss_by_kind(pid):
    """PSS in KiB of one process by kind of mapping: the malloc heap, other anonymous memory,
    shared memory (memfd, /dev/shm), files, the rest."""
    kinds = {}
    kind = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            first = line.split(None, 1)[0]
            if "-" in first and not first.endswith(":"):
                parts = line.split()
                name = parts[5] if len(parts) > 5 else ""
                if name == "[heap]":
                    kind = "heap"
                elif not name:
                    kind = "anonymous"
                elif name.startswith("/memfd:") or name.startswith("/dev/shm"):
                    kind = "shared memory"
                elif name.startswith("/"):
                    kind = "files"
                else:
                    kind = name
            elif first == "Pss:":
                kinds[kind] = kinds.get(kind, 0) + int(line.split()[1])
    return kinds


def arenas(pid):
    """Lines describing the allocator's arenas in `pid`, from malloc_info() called through gdb:
    per arena the bytes taken from the system and the bytes free in it, and the separately
    mapped blocks. None when gdb could not ask."""
    with tempfile.NamedTemporaryFile(prefix="brisk-arenas-", suffix=".xml") as out:
        subprocess.run(["gdb", "-p", str(pid), "-batch",
                        "-ex", 'set $f = (void*)fopen("%s", "w")' % out.name,
                        "-ex", "call (int)malloc_info(0, $f)", "-ex", "call (int)fclose($f)"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        text = open(out.name).read()
    if "<malloc" not in text:
        return None
    lines = []
    for number, body in re.findall(r'<heap nr="(\d+)">(.*?)</heap>', text, re.S):
        taken = int(re.search(r'<system type="current" size="(\d+)"', body).group(1))
        free = sum(int(size) for size in re.findall(r'<total type="\w+" count="\d+" size="(\d+)"',
                                                    body))
        if taken >= 1 << 20:
            lines.append("arena %s: %.1f MiB from the system, %.1f MiB of it free"
                         % (number, taken / 2**20, free / 2**20))
    tail = text.rsplit("</heap>", 1)[-1]
    mapped = re.search(r'<total type="mmap" count="(\d+)" size="(\d+)"', tail)
    if mapped:
        lines.append("mapped blocks: %s, %.1f MiB" % (mapped.group(1), int(mapped.group(2)) / 2**20))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--tabs", type=int, default=10)
    parser.add_argument("--mode", choices=("offscreen", "display"), default="display")
    parser.add_argument("--out", default="/tmp/brisk-heap")
    parser.add_argument("--settle", type=float, default=3)
    parser.add_argument("--no-heaptrack", action="store_true")
    parser.add_argument("--arenas", action="store_true",
                        help="also print the allocator's arenas (needs gdb and --no-heaptrack)")
    parser.add_argument("--keep", type=float, default=0,
                        help="keep the program running this many seconds after measuring")
    args = parser.parse_args()

    server = whole_bench.Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    host = "127.0.0.1:%d" % server.server_address[1]
    with whole_bench.Mode(args.mode) as mode:
        home, env = whole_bench.fresh_home(mode)
        folder = whole_bench.program_folder(args.bin_dir, host)
        program = os.path.join(folder, "brisklet")
        cmd = [program] if args.no_heaptrack else ["heaptrack", "-o", args.out, program]
        server.loaded.clear()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            if not server.wait_loaded(1, 120):
                sys.exit("the home tab never loaded")
            for i in range(1, args.tabs):
                whole_bench.hand_over(env["XDG_RUNTIME_DIR"], "http://%s/?tab=%d" % (host, i))
            if not server.wait_loaded(args.tabs, 60 + 10 * args.tabs):
                sys.exit("not every tab loaded")
            time.sleep(args.settle)
            own = child_pid(proc.pid, "brisklet") or proc.pid
            print("%s, %d tabs: own process PSS %.1f MiB, whole tree %.1f MiB"
                  % (args.mode, args.tabs, whole_bench.pss_kib([own]) / 1024,
                     whole_bench.pss_kib(whole_bench.process_tree(proc.pid)) / 1024),
                  flush=True)
            if args.keep:
                print("pid", own, flush=True)
                time.sleep(args.keep)
            if args.arenas and args.no_heaptrack:
                for line in arenas(own) or ["arenas: gdb could not ask the program"]:
                    print("  " + line, flush=True)
            kinds = pss_by_kind(own)
            print("  " + ", ".join("%s %.1f" % (k, v / 1024) for k, v in
                                   sorted(kinds.items(), key=lambda kv: -kv[1]) if v >= 1024),
                  flush=True)
            os.kill(own, signal.SIGTERM)
            proc.wait(120)
        finally:
            if proc.poll() is None:
                whole_bench.stop(proc)
    print("profile:", args.out + ".zst" if not args.no_heaptrack else "none")


if __name__ == "__main__":
    main()
