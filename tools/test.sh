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
pgdir=""
if [ -f tools/pg.sh ]; then
    if pgenv=$(bash tools/pg.sh start); then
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
    local preset="$1" dir="build/$1/tests" out passed failed skipped total=0 ok=0 bad=0 skip=0 rc=0
    if [ -z "${NMDULMO_ODBC_DSN:-}" ]; then
        summary+=("${preset} ODBC: sin origen de datos ODBC (odbc-postgresql), no se probó")
        [ -n "${CI:-}" ] && return 1
        return 0
    fi
    echo "=== ${preset}: pruebas por ODBC (origen ${NMDULMO_ODBC_DSN})"
    for t in "server/server_tests:*/ODBC" "liquidacion/liquidacion_tests:*Odbc*"; do
        out=$(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$dir/${t%%:*}" \
            --gtest_filter="${t#*:}" --gtest_brief=1 2>&1) || rc=1
        printf '%s\n' "$out" | grep -E '^\[  (FAILED|PASSED|SKIPPED) ' || true
        passed=$(printf '%s\n' "$out" | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p')
        # --gtest_brief ends the count of skipped tests with a full stop, not with their list.
        failed=$(printf '%s\n' "$out" | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?[,.].*$/\1/p')
        skipped=$(printf '%s\n' "$out" | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[,.].*$/\1/p')
        ok=$((ok + ${passed:-0}))
        bad=$((bad + ${failed:-0}))
        skip=$((skip + ${skipped:-0}))
    done
    total=$((ok + bad + skip))
    summary+=("${preset} ODBC sobre PostgreSQL (reporte con MOTOR=ORACLE): ${ok} de ${total} pruebas pasaron, ${bad} fallaron, ${skip} omitidas")
    [ "$rc" -ne 0 ] || [ "$bad" -ne 0 ] || [ "$total" -eq 0 ] && return 1
    return 0
}
for preset in "${presets[@]}"; do
    echo "=== ${preset}: configurar y compilar"
    if ! cmake --preset "$preset" >/dev/null || ! cmake --build --preset "$preset" -j "$jobs"; then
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
done

echo "=== Resumen"
printf '%s\n' "${summary[@]}"
exit $status
