#!/usr/bin/env bash
# Sets up everything, builds, and runs every test (unit, ui, e2e) through ctest, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build_dir=${BRISKLET_BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
# Tests that need a session bus get one of their own.
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" "$@"
