#!/usr/bin/env bash
# Makes the picture gallery of Brisklet: the main window on the demo DMS and every dialog of the
# program, at device pixel ratio 1 and 2 (QT_SCALE_FACTOR=2, files ending "@2x"), under a virtual
# X display (Xvfb) with a window manager (IceWM, which honours the buttons a window asks for) so
# the pictures show real window frames.
#
#   tools/screenshot.sh [OUTPUT-FOLDER]      (default docs/gallery)
#
# Needs a build (build/bin/brisklet; the brisklet_gallery tool is built here when missing), xvfb,
# xdotool, x11-utils (xprop, xwininfo), imagemagick (import, convert) and icewm; as root it installs
# the missing ones.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/gallery}
mkdir -p "$out"
out=$(cd "$out" && pwd)

need=()
for tool in Xvfb:xvfb xdotool:xdotool import:imagemagick xprop:x11-utils xwininfo:x11-utils \
    convert:imagemagick icewm:icewm; do
    command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
if ((${#need[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing: ${need[*]} (install them, or run as root)" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
cmake --build build --target brisklet_gallery -j3 >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
    XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
port=${DEMO_DMS_PORT:-8765}
# The demo DMS; a server started here is stopped at the end.
server=$(DEMO_DMS_PORT=$port scripts/demo-dms.sh 2>&1 >/dev/null |
    sed -n 's/.*(process \([0-9]*\),.*/\1/p')
[ -n "$server" ] && pids+=("$server")
# A private program folder whose brisk.ini names the demo DMS.
mkdir -p "$work/program"
cp build/bin/brisklet build/bin/brisklet_gallery "$work/program/"
cp -r build/bin/Languages build/bin/DefData build/bin/Sounds "$work/program/"
printf '[MAIN]\nHost=127.0.0.1:%s\n' "$port" >"$work/program/brisk.ini"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb

# The window with its frame, as the window manager drew it.
shoot_window() { # window-id file
    local id=$1 file=$2 x y w h l r t b info
    info=$(xwininfo -id "$id")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    read -r l r t b < <(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p')
    l=${l:-0} r=${r:-0} t=${t:-0} b=${b:-0}
    # (import, not xwd: xwd reads the windows drawn in software as black on a virtual display)
    import -silent -window root png:- | convert png:- -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" \
        +repage png:"$file"
    echo "wrote $file"
}

display=91
for scale in 1 2; do
    suffix=""
    [ "$scale" = 2 ] && suffix="@2x"
    Xvfb ":$display" -screen 0 "$((1100 * scale))x$((760 * scale))x24" -nolisten tcp &
    xvfb=$!
    pids+=("$xvfb")
    export DISPLAY=":$display"
    for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
    icewm >/dev/null 2>&1 &
    wm=$!
    pids+=("$wm")
    sleep 1
    export QT_SCALE_FACTOR=$scale

    rm -rf "$XDG_CONFIG_HOME/brisklet" "$XDG_DATA_HOME/Marrowby"
    "$work/program/brisklet" &
    app=$!
    pids+=("$app")
    # The window once it shows the demo DMS's log-on page. (A search can fail while windows come
    # and go, so it is simply repeated.)
    id=""
    for _ in $(seq 120); do
        id=$(xdotool search --onlyvisible --name 'Demo DMS - Brisklet$' 2>/dev/null | head -n 1 || true)
        [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1 && break
        id=""
        sleep 0.5
    done
    [ -n "$id" ] || { echo "the main window did not show the demo DMS" >&2; exit 1; }
    xdotool windowsize "$id" $((1000 * scale)) $((660 * scale)) windowmove "$id" $((20 * scale)) $((40 * scale))
    sleep 6 # the page and its pictures settle
    shoot_window "$id" "$out/main-window$suffix.png"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true

    "$work/program/brisklet_gallery" "$out" "$suffix"
    unset QT_SCALE_FACTOR
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
    display=$((display + 1))
done
