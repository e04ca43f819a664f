#!/usr/bin/env bash
# Takes a screenshot of Brisklet on the demo DMS under a virtual X display (Xvfb) and writes it
# to docs/main-window.png. Needs xvfb, x11-apps (xwd) and imagemagick; uses build/bin/brisklet.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
port=${DEMO_DMS_PORT:-8765}
DEMO_DMS_PORT=$port scripts/demo-dms.sh >/dev/null
# A private program folder whose brisk.ini names the demo DMS.
mkdir -p "$work/program"
cp build/bin/brisklet "$work/program/"
cp -r build/bin/Languages build/bin/DefData build/bin/Sounds "$work/program/"
printf '[MAIN]\nHost=127.0.0.1:%s\n' "$port" >"$work/program/brisk.ini"

Xvfb :91 -screen 0 1100x720x24 -nolisten tcp &
sleep 1
export DISPLAY=:91 QT_QPA_PLATFORM=xcb
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$work/program/brisklet" &
xdotool search --sync --onlyvisible --name 'Brisklet' >/dev/null
sleep 6  # the page and its pictures settle
xwd -root -silent | convert xwd:- -crop 1100x720+0+0 png:"$out"
echo "wrote $out"
