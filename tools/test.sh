#!/usr/bin/env bash
# The whole test suite: installs what is missing, starts a throwaway PostgreSQL server when the
# project's helper script exists, and configures, builds and tests each preset given
# (default: "default"). Exits non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(default)

bash tools/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
# NMDULMO_DISCO_JUSTO=1 (CI, where the disk may be small): line tables only for debug info, and
# each preset's build is removed once it is tested, but those NMDULMO_CONSERVAR names.
configurar=()
if [ -n "${NMDULMO_DISCO_JUSTO:-}" ]; then
    configurar=(-DCMAKE_CXX_FLAGS_DEBUG=-g1 "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
fi
# Under the sanitizers a leak fails a test; the libraries' own leaks are listed in tools/lsan.supp.
lsan="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
pgdir=""
if [ -f tools/pg.sh ]; then
    # With its hot standby, so that the settlement is also run on a read replica.
    if pgenv=$(NMDULMO_PG_STANDBY=1 bash tools/pg.sh start); then
        eval "$pgenv"
        pgdir="${NMDULMO_PG_DIR:-}"
    else
        echo "No se pudo iniciar el servidor PostgreSQL de pruebas" >&2
        exit 1
    fi
fi
cleanup() { [ -n "$pgdir" ] && bash tools/pg.sh stop "$pgdir" >/dev/null 2>&1; }
trap cleanup EXIT

status=0
summary=()

# The tests that go through the ODBC data source pg.sh wrote (the server layer and the settlement
# end to end), once more on their own so that their count shows in the summary. ctest above has
# run them already.
odbc_step() {
    local preset="$1" dir="build/$1/tests" out ran passed failed skipped total=0 ok=0 bad=0 skip=0 rc=0
    if [ -z "${NMDULMO_ODBC_DSN:-}" ]; then
        summary+=("${preset} ODBC: sin origen de datos ODBC (odbc-postgresql), no se probó")
        [ -n "${CI:-}" ] && return 1
        return 0
    fi
    echo "=== ${preset}: pruebas por ODBC (origen ${NMDULMO_ODBC_DSN})"
    for t in "server/server_tests:*/ODBC" "liquidacion/liquidacion_tests:*Odbc*"; do
        out=$(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="$lsan" "$dir/${t%%:*}" \
            --gtest_filter="${t#*:}" --gtest_brief=1 2>&1) || rc=1
        # gtest's brief output is only the failures: all of it when something failed.
        if printf '%s\n' "$out" | grep -q '^\[  FAILED  \]'; then
            printf '%s\n' "$out" | head -c 20000
        else
            printf '%s\n' "$out" | grep -E '^\[  (FAILED|PASSED|SKIPPED) ' || true
        fi
        # gtest's brief output ends "[  SKIPPED ] 1 test." (the full one adds ", listed below:")
        # and has no count of failures at all: those are what ran less what passed or skipped.
        ran=$(printf '%s\n' "$out" | sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*$/\1/p')
        passed=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p')
        skipped=$(printf '%s\n' "$out" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?\(\.\|, listed below:\)$/\1/p')
        failed=$((${ran:-0} - ${passed:-0} - ${skipped:-0}))
        ok=$((ok + ${passed:-0}))
        bad=$((bad + failed))
        skip=$((skip + ${skipped:-0}))
    done
    total=$((ok + bad + skip))
    summary+=("${preset} ODBC sobre PostgreSQL (reporte con MOTOR=ORACLE): ${ok} de ${total} pruebas pasaron, ${bad} fallaron, ${skip} $([ "$skip" -eq 1 ] && echo omitida || echo omitidas)")
    [ "$rc" -ne 0 ] || [ "$bad" -ne 0 ] || [ "$total" -eq 0 ] && return 1
    return 0
}
# The settlement on the hot standby pg.sh started, compared with the primary's, once more on its
# own so that it shows; required under CI.
standby_step() {
    local preset="$1" out rc=0
    if [ -z "${NMDULMO_PG_STANDBY_PORT:-}" ]; then
        summary+=("${preset} réplica: sin réplica en espera de PostgreSQL, no se probó")
        [ -n "${CI:-}" ] && return 1
        return 0
    fi
    echo "=== ${preset}: liquidación sobre la réplica en espera (puerto ${NMDULMO_PG_STANDBY_PORT})"
    out=$(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
        "build/$preset/tests/liquidacion/liquidacion_tests" --gtest_filter='*Standby*' 2>&1) || rc=1
    printf '%s\n' "$out" | grep -q '^\[  PASSED  \] 1 test' || rc=1
    if [ "$rc" -ne 0 ]; then
        printf '%s\n' "$out" | grep -v '^\[ *\(RUN\|OK\) ' | head -c 20000
    else
        printf '%s\n' "$out" | grep -E '^\[ réplica \]|^\[  (FAILED|PASSED|SKIPPED) ' || true
    fi
    summary+=("${preset} réplica en espera de PostgreSQL: $([ "$rc" -eq 0 ] && echo "los mismos archivos que en el primario" || echo "falló")")
    return "$rc"
}
for preset in "${presets[@]}"; do
    echo "=== ${preset}: configurar y compilar"
    if ! cmake --preset "$preset" "${configurar[@]}" >/dev/null ||
        ! cmake --build --preset "$preset" -j "$jobs"; then
        summary+=("${preset}: la compilación falló")
        status=1
        continue
    fi
    echo "=== ${preset}: pruebas"
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    summary+=("${preset}: $(grep -E 'tests passed|tests failed' "$log" | tail -n 1)")
    rm -f "$log"
    [ "$rc" -ne 0 ] && status=1
    odbc_step "$preset" || status=1
    standby_step "$preset" || status=1
    echo "=== ${preset}: la compilación ocupa $(du -sh "build/$preset" | cut -f1), disco libre $(df -h --output=avail . | tail -n 1 | tr -d ' ')"
    if [ -n "${NMDULMO_DISCO_JUSTO:-}" ] && [[ " ${NMDULMO_CONSERVAR:-} " != *" $preset "* ]]; then
        rm -rf "build/$preset"
    fi
done

echo "=== Resumen"
printf '%s\n' "${summary[@]}"
exit $status
