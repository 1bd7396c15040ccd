#!/usr/bin/env bash
# The layer check passes on the repository and fails on a copy with one include planted against
# the order (the lowest layer including the form).
set -uo pipefail
src=$1
"$src/tools/check-layers.sh" "$src" || exit 1
copy=$(mktemp -d /tmp/nmdulmo-capas.XXXXXX)
trap 'rm -rf "$copy"' EXIT
for d in platform util server demo suite data liquidacion forms host apps; do
    [ -d "$src/$d" ] && cp -r "$src/$d" "$copy/"
done
echo '#include "forms/UNmDulmo.h"' >>"$copy/platform/core/Variant.h"
out=$("$src/tools/check-layers.sh" "$copy")
rc=$?
echo "$out" | tail -n 2
if [ $rc -eq 0 ] || ! grep -q 'platform/core/Variant.h:.*platform/core incluye forms' <<<"$out"; then
    echo "La inclusión plantada no se detectó"
    exit 1
fi
echo "La inclusión plantada se detectó"
