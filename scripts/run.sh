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
demo_host="127.0.0.1:${DEMO_DMS_PORT:-8765}"
if ! has_host "$ini" && ! has_host "$user_ini" && [ ! -e "$ini" ]; then
    printf '[MAIN]\nHost=%s\n' "$demo_host" >"$ini"
    echo "Brisklet will open the demo DMS (change it with File > Change DMS Server...)"
fi
# The demo DMS is started whenever it is the configured host.
if grep -qiE "^[[:space:]]*Host[[:space:]]*=[[:space:]]*(http://)?${demo_host}/?[[:space:]]*$" "$ini" 2>/dev/null; then
    scripts/demo-dms.sh >/dev/null
fi
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$build_dir/bin/brisklet" "$@"
