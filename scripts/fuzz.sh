#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (scripts/sanitize.sh builds them, with clang) for
# a fixed time each: `scripts/fuzz.sh [seconds per target] [target...]` (default 20 s, all).
# FUZZ_JOBS=n runs n targets at a time. Each starts from its seed corpus in fuzz/corpus/<name>/;
# what it learns goes to build-asan/fuzz-corpus/<name>/ (kept for the next run), and an input
# that breaks a reader to build-asan/fuzz-artifacts/. Fails when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BRISKLET_ASAN_BUILD_DIR:-build-asan}
seconds=${1:-20}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    for exe in "$build_dir"/fuzz/*_fuzz; do targets+=("$(basename "$exe" _fuzz)"); done
fi
if [ ! -x "$build_dir/fuzz/${targets[0]}_fuzz" ]; then
    echo "No fuzz targets in $build_dir/fuzz: build them with scripts/sanitize.sh (needs clang)" >&2
    exit 1
fi
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen
mkdir -p "$build_dir/fuzz-artifacts" "$build_dir/fuzz-logs"

run_one() {
    local name=$1 work="$build_dir/fuzz-corpus/$1" log="$build_dir/fuzz-logs/$1.log"
    mkdir -p "$work"
    if "$build_dir/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-artifacts/$name-" \
        "$work" "fuzz/corpus/$name" >"$log" 2>&1; then
        echo "fuzz $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
            grep -o '[0-9]*$') inputs in ${seconds}s, nothing found"
    else
        echo "fuzz $name: FAILED, see $log and $build_dir/fuzz-artifacts/" >&2
        grep -m1 -A25 -E '^==[0-9]+==ERROR|broken promise|runtime error|ERROR: libFuzzer' "$log" >&2 || tail -30 "$log" >&2
        return 1
    fi
}

jobs=${FUZZ_JOBS:-1}
failed=0
pids=()
for name in "${targets[@]}"; do
    run_one "$name" &
    pids+=($!)
    if ((${#pids[@]} >= jobs)); then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
