#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy, from the compile database of a build folder (default:
# build/clang, the clang preset's), over the module's sources, and its tests with --tests:
#   bash tools/tidy.sh [--tests] [BUILD_DIR]
# CI runs it without the tests (a third of the files and of the time). Generated sources, the
# benchmarks and the fuzz targets are left out. Exits non-zero on any finding.
set -uo pipefail
cd "$(dirname "$0")/.."
folders="apps|data|demo|forms|host|liquidacion|platform|server|suite|util"
if [ "${1:-}" = "--tests" ]; then
    folders="$folders|tests"
    shift
fi
build="${1:-build/clang}"
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy: no hay $build/compile_commands.json (cmake --preset clang)" >&2
    exit 1
fi
jobs=$(nproc 2>/dev/null || echo 2)
root=$(pwd)
start=$(date +%s)
log=$(mktemp)
run-clang-tidy -p "$build" -j "$jobs" -quiet \
    "^${root}/(${folders})/" >"$log" 2>&1
rc=$?
findings=$(grep -cE '(warning|error): .*\[[a-z]' "$log" || true)
if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -E '(warning|error):' -A3 "$log" | sort -u | head -200
    echo "tidy: clang-tidy encontró $findings problemas ($(( $(date +%s) - start )) s)"
    rm -f "$log"
    exit 1
fi
rm -f "$log"
echo "tidy: clang-tidy sin hallazgos ($(( $(date +%s) - start )) s)"
