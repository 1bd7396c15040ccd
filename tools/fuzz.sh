#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, address and undefined-behaviour
# sanitizers) and runs every one of them for SECONDS seconds (60 by default), at most
# NMDULMO_FUZZ_JOBS at a time (4 by default; the build uses NMDULMO_BUILD_JOBS, all cores by
# default), each on its seed corpus fuzz/corpus/<target> and a
# working corpus build/fuzz/corpus/<target> that grows from run to run. Inputs that crash go to
# build/fuzz/artifacts/<target>/. Prints, per target, the executions, the corpus (files and bytes)
# and the outcome; exits non-zero when any target failed.
#   bash tools/fuzz.sh [SECONDS] [TARGET...]
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
jobs=${NMDULMO_FUZZ_JOBS:-4}
build=build/fuzz

build_jobs=${NMDULMO_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! cmake --preset fuzz >/dev/null || ! cmake --build --preset fuzz -j "$build_jobs" >/dev/null; then
    echo "fuzz: la compilación de los objetivos falló (¿clang y libclang-rt instalados? tools/install-deps.sh)" >&2
    exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for dir in fuzz/corpus/*/; do
        targets+=("$(basename "$dir")")
    done
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
    local t=$1 work="$build/corpus/$1" art="$build/artifacts/$1/" log="$build/logs/$1.log"
    mkdir -p "$work" "$art" "$(dirname "$log")"
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$art" "$work" "fuzz/corpus/$t" >"$log" 2>&1
    echo $? >"$log.rc"
}

running=0
for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/$t" ]; then
        echo "fuzz: no existe el objetivo $t" >&2
        exit 1
    fi
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-20s %12s %10s %12s  %s\n' objetivo ejecuciones archivos bytes resultado
for t in "${targets[@]}"; do
    log="$build/logs/$t.log"
    rc=$(cat "$log.rc" 2>/dev/null || echo 1)
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
    files=$(find "$build/corpus/$t" -type f | wc -l)
    bytes=$(find "$build/corpus/$t" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
    if [ "$rc" -eq 0 ]; then
        outcome="bien"
    else
        outcome="FALLA (código $rc): $log"
        status=1
    fi
    printf '%-20s %12s %10s %12s  %s\n' "$t" "${execs:-?}" "$files" "$bytes" "$outcome"
done
exit $status
