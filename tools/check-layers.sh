#!/usr/bin/env bash
# The layer order as an include check: a file of a layer includes its own layer and the layers
# below it, never one above. The order (lowest first) and what each layer may include are the
# table below, also in the README. Usage: tools/check-layers.sh [ROOT] (the repository by default).
# Prints every violation as "file:line: layer includes layer" and exits 1 when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || exit 2

# layer -> the layers it may include besides itself
declare -A may=(
    [platform/core]=""
    [platform/db]="platform/core"
    [platform/remote]="platform/core platform/db"
    [platform/win]="platform/core"
    [platform/ui]="platform/core"
    [platform/report]="platform/core platform/db"
    [platform/report/preview]="platform/core platform/db platform/report platform/ui"
    [util]="platform/core platform/db"
    [server]="platform/core platform/db platform/remote util"
    [demo]="platform/core platform/db platform/remote util server"
    [suite]="platform/core platform/db platform/remote platform/ui platform/win util"
    [data]="platform/core platform/db platform/remote platform/ui util suite"
    [liquidacion]="platform/core platform/db platform/report platform/ui util suite data"
    [forms]="platform/core platform/db platform/remote platform/ui platform/win platform/report platform/report/preview util suite data liquidacion"
    [host]="platform/core platform/db platform/remote platform/ui platform/win platform/report platform/report/preview util server demo suite data liquidacion forms"
    [apps]="platform/core platform/db platform/remote platform/ui platform/win platform/report platform/report/preview util server demo suite data liquidacion forms host"
)

# The layer a path belongs to: the longest layer folder it starts with.
layer_of() {
    local path=$1 best=""
    for l in "${!may[@]}"; do
        if [[ $path == "$l/"* && ${#l} -gt ${#best} ]]; then
            best=$l
        fi
    done
    printf '%s' "$best"
}

violations=0
while IFS= read -r file; do
    from=$(layer_of "$file")
    [ -n "$from" ] || continue
    allowed=" $from ${may[$from]} "
    while IFS=: read -r line target; do
        to=$(layer_of "$target")
        # Includes of files outside the layer folders (tests, tools) are as wrong as upward ones.
        if [ -z "$to" ]; then
            to="${target%%/*}"
        fi
        if [[ $allowed != *" $to "* ]]; then
            echo "$file:$line: $from incluye $to ($target)"
            violations=$((violations + 1))
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' "$file" |
        sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find platform util server demo suite data liquidacion forms host apps \
    \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [ "$violations" -gt 0 ]; then
    echo "Capas: $violations inclusiones contra el orden de las capas"
    exit 1
fi
echo "Capas: ninguna inclusión contra el orden de las capas"
