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
    usr/share/nmdulmo/schema/postgres.sql usr/share/icons/hicolor/scalable/apps/nmdulmo.svg \
    usr/share/man/man1/nmdulmo.1.gz usr/share/man/man1/nmhost.1.gz \
    usr/share/doc/nmdulmo/copyright usr/share/doc/nmdulmo/changelog.gz; do
    [ -e "$root/inst/$f" ] || { echo "Falta en el paquete: /$f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || { echo "El paquete no declara Qt"; exit 1; }
dpkg-deb -f "$deb" Maintainer | grep -qv 'localhost' || { echo "Mantenedor sin dirección real"; exit 1; }
# The menu entry opens the start window (no connection on its command line) and has its icon.
desktop="$root/inst/usr/share/applications/nmhost.desktop"
grep -qx 'Exec=nmhost %f' "$desktop" || { echo "La entrada del menú no abre la ventana de inicio"; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -e "$root/inst/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    { echo "El icono \"$icon\" de la entrada del menú no está en el paquete"; exit 1; }
# What is installed carries no debug information.
for f in usr/bin/nmdulmo usr/bin/nmhost usr/lib/nmdulmo/libCNmDulmo.so; do
    if readelf -S "$root/inst/$f" | grep -q '\.debug_info'; then
        echo "/$f no está despojado de la información de depuración"
        exit 1
    fi
done
echo "Tamaño instalado: $(dpkg-deb -f "$deb" Installed-Size) KB"
zcat "$root/inst/usr/share/man/man1/nmdulmo.1.gz" | grep -q 'reporte' ||
    { echo "La página de manual de nmdulmo no trae su ayuda"; exit 1; }
if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$root/lintian.log" 2>&1 || true
    cat "$root/lintian.log"
    if grep -q '^E: ' "$root/lintian.log"; then
        echo "lintian encontró errores"
        exit 1
    fi
else
    echo "lintian no está instalado: no se revisó el paquete (tools/install-deps.sh lo instala)"
fi

bin="$root/inst/usr/bin"
version=$("$bin/nmdulmo" --version) || { echo "nmdulmo --version falló desde el paquete"; exit 1; }
echo "Instalado: $version"
"$bin/nmdulmo" base-demo "$root/demo.sqlite" --contratos 20 >/dev/null
"$bin/nmdulmo" reporte --base "$root/demo.sqlite" --empresa 1 --desde 01/01/2019 --hasta 31/12/2019 \
    --qbe 'cod_empl|>|0' --salida "$root/out" --formatos pdf >/dev/null 2>"$root/report.log" || {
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

# From the menu, without a file: the start window, not a usage message (it closes by itself).
XDG_CONFIG_HOME="$root/config" "$bin/nmhost" --captura "$root/inicio.png" --salir-tras 800 \
    >/dev/null 2>"$root/inicio.log" || {
    tail -n 20 "$root/inicio.log"
    exit 1
}
[ -s "$root/inicio.png" ] || { echo "nmhost sin parámetros no mostró la ventana de inicio"; exit 1; }
echo "nmhost sin parámetros mostró la ventana de inicio"
