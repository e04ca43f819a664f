#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Brisklet need, when missing.
set -euo pipefail
packages=(
    g++ cmake make pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
    qt6-svg-dev qt6-image-formats-plugins qt6-multimedia-dev libgl-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xdotool xdg-utils dbus dbus-x11 libglib2.0-bin desktop-file-utils fonts-dejavu-core python3
    appstream dpkg-dev
    openbox at-spi2-core x11-utils heaptrack python3-gi gir1.2-atspi-2.0 poppler-utils
    clang libclang-rt-14-dev llvm ccache
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
