#!/usr/bin/env bash
# Sets up everything, builds, and starts Brisklet. When no DMS host is configured yet, the bundled
# demo DMS is started on 127.0.0.1 and Brisklet is pointed at it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build_dir=${BRISKLET_BUILD_DIR:-build}
ini="$build_dir/bin/brisk.ini"
user_ini="${XDG_CONFIG_HOME:-$HOME/.config}/Marrowby/brisk/brisk.ini"
has_host() { grep -qiE '^[[:space:]]*Host[[:space:]]*=[[:space:]]*[^[:space:]]' "$1" 2>/dev/null; }
if ! has_host "$ini" && ! has_host "$user_ini" && [ ! -e "$ini" ]; then
    url=$(scripts/demo-dms.sh)            # for example http://127.0.0.1:8765/
    host=${url#http://}
    host=${host%/}
    printf '[MAIN]\nHost=%s\n' "$host" >"$ini"
    echo "Brisklet will open the demo DMS at $url (change it with File > Change DMS Server...)"
fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$build_dir/bin/brisklet" "$@"
