#!/usr/bin/env bash
# Builds the .deb with cpack, unpacks it with dpkg -x into a temporary root and runs the installed
# programs from there: the command line on a demo database, and the host loading the installed
# module library.
set -euo pipefail
build=$1
root=$(mktemp -d /tmp/nmdulmo-paquete.XXXXXX)
trap 'rm -rf "$root"' EXIT

(cd "$build" && cpack -G DEB -B "$root/pkg") >"$root/cpack.log" 2>&1 || {
    cat "$root/cpack.log"
    exit 1
}
deb=$(ls "$root"/pkg/nmdulmo_*.deb)
echo "Paquete: $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Architecture Depends
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}'

dpkg -x "$deb" "$root/inst"
for f in usr/bin/nmdulmo usr/bin/nmhost usr/lib/nmdulmo/libCNmDulmo.so \
    usr/share/applications/nmhost.desktop usr/share/nmdulmo/schema/sqlite.sql \
    usr/share/nmdulmo/schema/postgres.sql; do
    [ -e "$root/inst/$f" ] || { echo "Falta en el paquete: /$f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || { echo "El paquete no declara Qt"; exit 1; }

bin="$root/inst/usr/bin"
version=$("$bin/nmdulmo" --version) || { echo "nmdulmo --version falló desde el paquete"; exit 1; }
echo "Instalado: $version"
"$bin/nmdulmo" demo-db "$root/demo.sqlite" --contracts 20 >/dev/null
"$bin/nmdulmo" report --db "$root/demo.sqlite" --empresa 1 --desde 01/01/2019 --hasta 31/12/2019 \
    --qbe 'cod_empl|>|0' --out "$root/out" --formatos pdf >/dev/null 2>"$root/report.log" || {
    cat "$root/report.log"
    exit 1
}
[ -s "$root/out/liquidacion.pdf" ] || { echo "El nmdulmo instalado no escribió el PDF"; exit 1; }
echo "nmdulmo instalado: $(stat -c %s "$root/out/liquidacion.pdf") bytes de liquidacion.pdf"

# The host must load the installed library, not the build tree's.
LD_DEBUG=files "$bin/nmhost" SQLITE "$root/demo.sqlite" "" --empresa 1 --salir-tras 300 \
    >/dev/null 2>"$root/host.log" || {
    tail -n 20 "$root/host.log"
    exit 1
}
grep -q "$root/inst/usr/lib/nmdulmo/libCNmDulmo.so" "$root/host.log" || {
    echo "nmhost instalado no cargó la biblioteca instalada"
    exit 1
}
echo "nmhost instalado cargó /usr/lib/nmdulmo/libCNmDulmo.so"
