#!/usr/bin/env bash
# Sets up everything, builds, and starts Brisklet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build_dir=${BRISKLET_BUILD_DIR:-build}
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec "$build_dir/bin/brisklet" "$@"
