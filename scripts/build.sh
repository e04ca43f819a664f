#!/usr/bin/env bash
# Configures and builds Brisklet (program, tests, benchmarks) into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build_dir=${BRISKLET_BUILD_DIR:-build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths inside the checkout are hashed relative to it: another clone of the same sources (a
# clean CI clone) reuses what this one compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
