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
done

echo "=== Resumen"
printf '%s\n' "${summary[@]}"
exit $status
