#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests.
#   bash tools/pg.sh start   creates a cluster in a temporary folder, listening on 127.0.0.1 at a
#                            free port, creates the database "nmdulmo" with the schema and the
#                            demo company (NMDULMO_PG_CONTRACTS contracts, 200 by default), and
#                            prints the export lines for the tests:  eval "$(bash tools/pg.sh start)"
#                            With NMDULMO_PG_STANDBY=1 (and always under CI) it also starts a
#                            streaming hot standby of that server (pg_basebackup -R) at another
#                            port, and exports NMDULMO_PG_STANDBY_PORT.
#   bash tools/pg.sh stop DIR  stops that server (and its standby) and removes its folder.
# PostgreSQL refuses to run as root, so as root the server runs as the user postgres.
# Progress goes to stderr; stdout carries only the export line.
set -euo pipefail
cd "$(dirname "$0")/.."

pgbin=""
for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && pgbin="$d"
done
[ -n "$pgbin" ] || { echo "pg.sh: PostgreSQL no está instalado (falta initdb)" >&2; exit 1; }

as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
    local p
    for p in $(seq 55432 55532); do
        if ! (exec 3<>/dev/tcp/127.0.0.1/"$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    return 1
}

start() {
    local dir port bin
    dir=$(mktemp -d /tmp/nmdulmo-pg.XXXXXX)
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
    port=$(free_port) || { echo "pg.sh: no hay un puerto libre" >&2; exit 1; }
    as_pg "$pgbin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    as_pg "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off" start >/dev/null ||
        { cat "$dir/server.log" >&2; exit 1; }
    as_pg psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -q -c "create database nmdulmo" >&2 ||
        { stop "$dir"; exit 1; }

    # The demo data come from the project's own generator; build it unless one is given. The
    # tests compare this database with the SQLite one their fixtures make: the same lighter shape.
    bin="${NMDULMO_BIN:-}"
    if [ -z "$bin" ]; then
        bin=build/default/apps/nmdulmo/nmdulmo
        if ! { cmake --preset default >/dev/null && cmake --build --preset default --target nmdulmo >/dev/null; } >&2; then
            echo "pg.sh: no se pudo compilar nmdulmo" >&2
            stop "$dir"
            exit 1
        fi
    fi
    if ! "$bin" demo-db nmdulmo --protocol PSQL --server "127.0.0.1:$port" --user postgres \
        --contracts "${NMDULMO_PG_CONTRACTS:-200}" --profile "${NMDULMO_PG_PROFILE:-light}" >&2; then
        stop "$dir"
        exit 1
    fi
    local replica=""
    if [ -n "${NMDULMO_PG_STANDBY:-}${CI:-}" ]; then
        replica=$(standby "$dir" "$port") || { stop "$dir"; exit 1; }
    fi
    echo "export NMDULMO_PG_HOST=127.0.0.1 NMDULMO_PG_PORT=$port NMDULMO_PG_USER=postgres NMDULMO_PG_DB=nmdulmo NMDULMO_PG_DIR=$dir$(odbc "$dir" "$port")$replica"
}

# A hot standby of the server at $2, streaming from it as a read replica does: a base backup
# with its recovery settings (-R), started at a free port and waited for until it has replayed
# everything the primary holds now. Prints the export of its port.
standby() {
    local dir="$1" port="$2" sport lsn i
    as_pg "$pgbin/pg_basebackup" -h 127.0.0.1 -p "$port" -U postgres -D "$dir/standby" -R \
        -X stream -c fast >"$dir/basebackup.log" 2>&1 || { cat "$dir/basebackup.log" >&2; return 1; }
    sport=$(free_port) || { echo "pg.sh: no hay un puerto libre para la réplica" >&2; return 1; }
    as_pg "$pgbin/pg_ctl" -D "$dir/standby" -l "$dir/standby.log" -w \
        -o "-c listen_addresses=127.0.0.1 -p $sport -k $dir -c fsync=off -c hot_standby=on" \
        start >/dev/null || { cat "$dir/standby.log" >&2; return 1; }
    lsn=$(as_pg psql -h 127.0.0.1 -p "$port" -U postgres -d postgres -Atc "select pg_current_wal_lsn()")
    for i in $(seq 1 120); do
        [ "$(as_pg psql -h 127.0.0.1 -p "$sport" -U postgres -d postgres -Atc \
            "select pg_is_in_recovery() and pg_last_wal_replay_lsn() >= '$lsn'::pg_lsn" 2>/dev/null)" = t ] && {
            echo "pg.sh: réplica en espera (hot standby) en el puerto $sport" >&2
            echo " NMDULMO_PG_STANDBY_PORT=$sport"
            return 0
        }
        sleep 0.5
    done
    echo "pg.sh: la réplica no alcanzó al primario en 60 s" >&2
    cat "$dir/standby.log" >&2
    return 1
}

# The same database as an ODBC data source, in ini files of the server's folder (no system file
# is touched): prints the exports that point unixODBC at them, nothing when no driver is there.
odbc() {
    local dir="$1" port="$2" driver=""
    for f in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
        [ -f "$f" ] && driver="$f" && break
    done
    if [ -z "$driver" ]; then
        echo "pg.sh: sin controlador ODBC de PostgreSQL (odbc-postgresql): las pruebas ODBC no correrán" >&2
        return 0
    fi
    printf '[PostgreSQL Unicode]\nDriver=%s\n' "$driver" >"$dir/odbcinst.ini"
    printf '[nmdulmo]\nDriver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=%s\nDatabase=nmdulmo\nUsername=postgres\n' \
        "$port" >"$dir/odbc.ini"
    echo " ODBCSYSINI=$dir ODBCINI=$dir/odbc.ini NMDULMO_ODBC_DSN=nmdulmo"
}

stop() {
    local dir="${1:-}"
    [ -n "$dir" ] && [ -d "$dir/data" ] || { echo "pg.sh: uso: pg.sh stop DIR" >&2; exit 2; }
    [ -d "$dir/standby" ] && as_pg "$pgbin/pg_ctl" -D "$dir/standby" -m fast -w stop >/dev/null 2>&1
    as_pg "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop "${2:-}" ;;
*) echo "uso: pg.sh start | stop DIR" >&2; exit 2 ;;
esac
