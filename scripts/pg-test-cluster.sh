#!/bin/sh
# A throwaway PostgreSQL 15 cluster for the ghostd tests: 127.0.0.1 and a private socket folder
# only, its own port, data under /tmp. "start" prints the database URL (and is idempotent);
# "stop" stops the cluster and removes its folders.
#   ECHO_PG_PORT (default 55432), ECHO_PG_ROOT (default /tmp/echo-pg-test-$PORT)
set -eu

PORT="${ECHO_PG_PORT:-55432}"
ROOT="${ECHO_PG_ROOT:-/tmp/echo-pg-test-$PORT}"
DATA="$ROOT/data"
SOCKET="$ROOT/socket"
LOGFILE="$ROOT/server.log"
DB=ghostd_test
BIN="${ECHO_PG_BIN:-/usr/lib/postgresql/15/bin}"
URL="postgresql://postgres@127.0.0.1:$PORT/$DB"

# initdb refuses to run as root, so the cluster belongs to the postgres account.
as_postgres() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

running() {
    [ -f "$DATA/postmaster.pid" ] && as_postgres "$BIN/pg_ctl" -D "$DATA" status >/dev/null 2>&1
}

start() {
    if ! running; then
        mkdir -p "$ROOT"
        [ "$(id -u)" = 0 ] && chown postgres: "$ROOT"
        if [ ! -f "$DATA/PG_VERSION" ]; then
            as_postgres "$BIN/initdb" -D "$DATA" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
                >"$ROOT/initdb.log" 2>&1 || { cat "$ROOT/initdb.log" >&2; exit 1; }
        fi
        as_postgres mkdir -p "$SOCKET"
        as_postgres "$BIN/pg_ctl" -D "$DATA" -l "$LOGFILE" -w -t 30 \
            -o "-p $PORT -c listen_addresses=127.0.0.1 -c unix_socket_directories=$SOCKET -c max_connections=200" \
            start >/dev/null || { cat "$LOGFILE" >&2; exit 1; }
    fi
    if ! as_postgres "$BIN/psql" -h "$SOCKET" -p "$PORT" -U postgres -d postgres -tAc \
        "SELECT 1 FROM pg_database WHERE datname = '$DB'" | grep -q 1; then
        as_postgres "$BIN/createdb" -h "$SOCKET" -p "$PORT" -U postgres -E UTF8 "$DB"
    fi
    echo "$URL"
}

stop() {
    if running; then
        as_postgres "$BIN/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null
    fi
    rm -rf "$ROOT"
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
