#!/usr/bin/env bash
# Starts the demo DMS (tools/demo-dms) in the background unless it already answers, then prints
# its address on standard output. DEMO_DMS_PORT chooses the port (default 8765).
set -euo pipefail
cd "$(dirname "$0")/.."
port=${DEMO_DMS_PORT:-8765}
url="http://127.0.0.1:${port}/"

# True when the demo DMS (not some other service) answers on the port.
answers() {
    python3 - "$url" <<'PY'
import sys, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=1) as r:
        ok = b'content="Demo DMS"' in r.read(4096)
except Exception:
    ok = False
sys.exit(0 if ok else 1)
PY
}

if ! answers; then
    log_dir=${XDG_STATE_HOME:-$HOME/.local/state}/brisklet
    mkdir -p "$log_dir"
    log="$log_dir/demo-dms.log"
    nohup python3 tools/demo-dms/server.py "$port" >"$log" 2>&1 </dev/null &
    server=$!
    for _ in $(seq 50); do
        if answers; then break; fi
        if ! kill -0 "$server" 2>/dev/null; then
            echo "demo DMS did not start; see $log" >&2
            tail -n 5 "$log" >&2 || true
            exit 1
        fi
        sleep 0.1
    done
    if ! answers; then
        echo "demo DMS did not answer on $url; see $log" >&2
        exit 1
    fi
    echo "demo DMS started (process $server, log $log)" >&2
fi
echo "$url"
