#!/usr/bin/env bash
# The main job on the embedded demo database: installs what is missing, builds and creates the
# demo company's database in out/ (the settlement report joins it with the report run).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc 2>/dev/null || echo 2)" --target nmdulmo

mkdir -p out
nmdulmo=build/default/apps/nmdulmo/nmdulmo
"$nmdulmo" demo-db out/demo.sqlite
echo "Base de datos de la empresa de demostración: out/demo.sqlite"
