#!/usr/bin/env bash
# Builds the unit and ui tests (and the fuzz targets) with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan and runs the tests there, headless. Any sanitizer
# report ends its test with an error, so the run fails. Arguments go on to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build_dir=${BRISKLET_ASAN_BUILD_DIR:-build-asan}
jobs=${BRISKLET_JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths inside the checkout are hashed relative to it: another clone of the same sources (a
# clean CI clone) reuses what this one compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# clang when there is one: the same build then also holds the fuzz targets (scripts/fuzz.sh).
compiler=()
fuzz=OFF
if command -v clang++ >/dev/null; then
    compiler=(-DCMAKE_CXX_COMPILER=clang++)
    fuzz=ON
fi
# Warnings are the normal build's business; this one looks for faults at run time.
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler[@]}" "${launcher[@]}" \
    -DBRISKLET_SANITIZE=ON -DBRISKLET_FUZZ="$fuzz" -DBRISKLET_WERROR=OFF \
    -DBRISKLET_BUILD_BENCH=OFF -DBRISKLET_BUILD_E2E=OFF >/dev/null
cmake --build "$build_dir" -j"$jobs"

source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" \
    -L '^(unit|ui)$' "$@"
