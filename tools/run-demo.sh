#!/usr/bin/env bash
# The main job on the embedded demo database: installs what is missing, builds and creates the
# demo company's database in out/ and runs the settlement of 2019 into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target nmdulmo

mkdir -p out
nmdulmo=build/default/apps/nmdulmo/nmdulmo
"$nmdulmo" demo-db out/demo.sqlite --forzar
echo "Base de datos de la empresa de demostración: out/demo.sqlite"
"$nmdulmo" report --base out/demo.sqlite --empresa 1 --desde 01/01/2019 --hasta 31/12/2019 \
    --qbe 'cod_empl|>|0' --salida out --formatos pdf,xlsx,rtf,json
echo "Reporte de liquidación: out/liquidacion.pdf (errores: out/errores.pdf)"
