#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
# As root it runs apt-get itself; otherwise it prints the exact command to run and fails.
set -euo pipefail

PACKAGES=(
    g++ cmake ninja-build pkg-config clang-format
    clang libclang-rt-dev clang-tidy
    qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql libpq-dev
    libqt6sql6-odbc unixodbc odbc-postgresql
    libgtest-dev
    libminizip-dev zlib1g-dev libcairo2-dev libharfbuzz-dev libhpdf-dev libjemalloc-dev libdeflate-dev
    fonts-liberation2 fonts-crosextra-carlito
    postgresql-15
    poppler-utils unzip dpkg-dev qpdf
    python3-openpyxl libreoffice-calc-nogui libreoffice-writer-nogui
    xvfb xauth
    help2man lintian
    qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Instalando paquetes: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
else
    echo "Faltan paquetes de Debian. Ejecute como administrador:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
