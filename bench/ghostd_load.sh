#!/bin/bash
# Load test of ghostd beside nginx on this machine, both over HTTPS with the same certificate,
# keep-alive, 64 connections (wrk):
#   GET /ghost/<file> (gzip bytes) and the ghost list: ghostd vs nginx serving the same bytes
#   statically; small answers, where the cost per request shows: /healthz, a one-entry list (a
#   second ghostd on a store of one ghost) and a 404, each vs nginx serving a small static file
#   of the same size; the memory ghostd holds while SLOW_CLIENTS connections each keep an
#   unfinished 1 MB upload open; durable uploads (POST, wrk Lua: packed as the game sends, JSON gzip, JSON plain) vs the database's raw batched-insert loop;
#   resident memory of ghostd holding 100,000 stored ghosts while serving the load.
# Everything binds 127.0.0.1; every load runs a fixed time; only the processes started here are
# stopped, by pid.
#   bench/ghostd_load.sh [BUILD_DIR]    (default build/release; needs ghostd and ghostd_bench_tool)
#   env: DURATION (10s), CONNECTIONS (64), WRK_THREADS (4), GHOSTS (100000), LEVELS (50),
#        UPLOADS_ONLY=1 skips the GET loads (quicker runs while working on uploads),
#        SMALL_ONLY=1 runs only the small answers and the slow uploads (quicker runs while working
#        on the transport), HOSTILE_ONLY=1 only the slow uploads and the hostile clients,
#        GET_ONLY=1 only the GET loads and the small answers (and the memory at GHOSTS),
#        HOSTILE_TABLE=FILE / README_ROW=FILE / GET_TABLE=FILE append the README's table rows to FILE,
#        ROUNDS (3, of the small answers), UPLOAD_ROUNDS (5, of the uploads and the raw loop),
#        SLOW_CLIENTS (2000),
#        WORKERS (half the cores: ghostd's event loops and nginx's workers alike),
#        HOSTILE_CLIENTS (10000: connections held mid-header or mid-record),
#        GHOSTD_PORT (18443), NGINX_PORT (18444), KEEP=1 keeps the temporary folder,
#        SEED_CACHE=FILE reuses a seeded database copied from FILE (seeded and saved there when
#        missing; delete it after changing GHOSTS or LEVELS),
#        BENCH_PG_URL=postgresql://... also measures uploads on PostgreSQL (e.g. the URL that
#        scripts/pg-test-cluster.sh start prints; the bench uses its own schema there and drops it)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
DURATION="${DURATION:-10s}"
CONNECTIONS="${CONNECTIONS:-64}"
WRK_THREADS="${WRK_THREADS:-4}"
GHOSTS="${GHOSTS:-100000}"
LEVELS="${LEVELS:-50}"
GHOSTD_PORT="${GHOSTD_PORT:-18443}"
NGINX_PORT="${NGINX_PORT:-18444}"
# ghostd's event loops and nginx's workers, the same number for both: half the cores, as wrk
# runs beside them on the same machine.
WORKERS="${WORKERS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}"

GHOSTD="$(find "$BUILD" -type f -name ghostd -perm -u+x -print -quit)"
TOOL="$(find "$BUILD" -type f -name ghostd_bench_tool -perm -u+x -print -quit)"
SLOW="$(find "$BUILD" -type f -name ghostd_slow_clients -perm -u+x -print -quit)"
[ -x "$GHOSTD" ] || { echo "no ghostd under $BUILD (build the ghostd target)" >&2; exit 1; }
[ -x "$TOOL" ] || { echo "no ghostd_bench_tool under $BUILD (build it)" >&2; exit 1; }
[ -x "$SLOW" ] || { echo "no ghostd_slow_clients under $BUILD (build it)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (Debian package wrk)" >&2; exit 1; }
NGINX="$(command -v nginx || echo /usr/sbin/nginx)"
[ -x "$NGINX" ] || { echo "nginx is missing (Debian package nginx-light)" >&2; exit 1; }

TMP="$(mktemp -d /tmp/ghostd-load.XXXXXX)"
GHOSTD_PID=""
SMALL_PID=""
HOSTILE_PID=""
NGINX_PID=""
PG_PID=""
PG_SCHEMA="ghostd_load_$$"
cleanup() {
    [ -n "$GHOSTD_PID" ] && kill "$GHOSTD_PID" 2>/dev/null && wait "$GHOSTD_PID" 2>/dev/null || true
    [ -n "$SMALL_PID" ] && kill "$SMALL_PID" 2>/dev/null && wait "$SMALL_PID" 2>/dev/null || true
    [ -n "$HOSTILE_PID" ] && kill "$HOSTILE_PID" 2>/dev/null && wait "$HOSTILE_PID" 2>/dev/null || true
    [ -n "$PG_PID" ] && kill "$PG_PID" 2>/dev/null && wait "$PG_PID" 2>/dev/null || true
    [ -n "${BENCH_PG_URL:-}" ] && psql -q "$BENCH_PG_URL" -c "DROP SCHEMA IF EXISTS $PG_SCHEMA CASCADE" \
        >/dev/null 2>&1 || true
    [ -n "$NGINX_PID" ] && kill -QUIT "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
    if [ "${KEEP:-0}" = 1 ]; then echo "kept $TMP"; else rm -rf "$TMP"; fi
}
trap cleanup EXIT

mkdir -p "$TMP/data" "$TMP/www/ghost" "$TMP/nginx"
DB="$TMP/data/ghosts.sqlite3"

if [ -n "${SEED_CACHE:-}" ] && [ -f "$SEED_CACHE" ]; then
    echo "== copying the seeded database $SEED_CACHE"
    cp "$SEED_CACHE" "$DB"
    sync "$DB"  # else the first checkpoint's sync writes the whole copy
else
    echo "== seeding $GHOSTS ghosts over $LEVELS levels"
    "$TOOL" seed "sqlite:$DB" "$GHOSTS" "$LEVELS"
    [ -z "${SEED_CACHE:-}" ] || cp "$DB" "$SEED_CACHE"
fi

echo "== starting ghostd on 127.0.0.1:$GHOSTD_PORT"
"$GHOSTD" --listen "127.0.0.1:$GHOSTD_PORT" --threads "$WORKERS" --data-dir "$TMP/data" --db "$DB" --uploads-per-minute 0 \
    --access-log off >"$TMP/ghostd.log" 2>&1 &
GHOSTD_PID=$!
CA="$TMP/data/ca.pem"
G="https://127.0.0.1:$GHOSTD_PORT"

# Polls url every 0.1 s, at most tries times, until it answers over HTTPS with $CA (once that
# exists); shows log and stops the bench when the server process ends first.
wait_ready() {  # url pid log tries
    local _
    for _ in $(seq 1 "$4"); do
        [ -f "$CA" ] && curl -fsS --cacert "$CA" "$1" >/dev/null 2>&1 && return 0
        kill -0 "$2" 2>/dev/null || { cat "$3" >&2; exit 1; }
        sleep 0.1
    done
}

wait_ready "$G/healthz" "$GHOSTD_PID" "$TMP/ghostd.log" 300
curl -fsS --cacert "$CA" "$G/healthz" >/dev/null

# The same bytes for nginx: the list as ghostd serves it, a ghost file plain and as stored (gzip).
curl -fsS --cacert "$CA" "$G/ghost-api/get_ghosts/" -o "$TMP/www/list.json"
FILE="$(grep -o '"filename":"[0-9]*\.json"' "$TMP/www/list.json" | cut -d'"' -f4 | sed -n 1p)"
[ -n "$FILE" ] || { echo "the list names no ghost file" >&2; exit 1; }
curl -fsS --cacert "$CA" -H 'Accept-Encoding: gzip' "$G/ghost/$FILE" -o "$TMP/www/ghost/$FILE.gz"
curl -fsS --cacert "$CA" "$G/ghost/$FILE" -o "$TMP/www/ghost/$FILE"
gzip -t <"$TMP/www/ghost/$FILE.gz" || { echo "ghostd did not answer gzip bytes" >&2; exit 1; }
echo "list $(stat -c %s "$TMP/www/list.json") B; ghost $FILE $(stat -c %s "$TMP/www/ghost/$FILE") B," \
    "gzip $(stat -c %s "$TMP/www/ghost/$FILE.gz") B"

# A second ghostd on a store of one ghost, for the one-entry list; its certificate is the first's.
SMALL_PORT=$((GHOSTD_PORT + 3))
mkdir -p "$TMP/small"
cp "$TMP/data/"*.pem "$TMP/small/"
# It also takes the slow uploads, all from 127.0.0.1, so its per-address share is lifted.
"$GHOSTD" --listen "127.0.0.1:$SMALL_PORT" --threads "$WORKERS" --data-dir "$TMP/small" --uploads-per-minute 0 \
    --max-connections-per-address 100000 --address-share 1 --access-log off >"$TMP/ghostd-small.log" 2>&1 &
SMALL_PID=$!
S="https://127.0.0.1:$SMALL_PORT"
wait_ready "$S/healthz" "$SMALL_PID" "$TMP/ghostd-small.log" 100
"$TOOL" upload-body "$TMP/upload.json"
curl -fsS --cacert "$CA" -H 'Content-Type: application/json' --data-binary @"$TMP/upload.json" \
    "$S/ghostupload" >/dev/null
# Static files of the same sizes as the small answers, for nginx.
curl -fsS --cacert "$CA" "$S/ghost-api/get_ghosts/" -o "$TMP/www/short-list.json"
curl -fsS --cacert "$CA" "$S/healthz" -o "$TMP/www/healthz.json"
curl -sS --cacert "$CA" "$G/no-such-page" -o "$TMP/www/missing.json"
echo "small answers: healthz $(stat -c %s "$TMP/www/healthz.json") B, one-entry list" \
    "$(stat -c %s "$TMP/www/short-list.json") B, 404 $(stat -c %s "$TMP/www/missing.json") B"

# nginx workers run as an unprivileged user: they need to read the static copies.
chmod 755 "$TMP" "$TMP/www" "$TMP/www/ghost"
chmod 644 "$TMP/www/list.json" "$TMP/www/ghost/"*
cat >"$TMP/nginx/nginx.conf" <<CONF
worker_processes $WORKERS;
daemon off;
pid $TMP/nginx/nginx.pid;
error_log $TMP/nginx/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $TMP/nginx/body;
    proxy_temp_path $TMP/nginx/proxy;
    fastcgi_temp_path $TMP/nginx/fastcgi;
    uwsgi_temp_path $TMP/nginx/uwsgi;
    scgi_temp_path $TMP/nginx/scgi;
    default_type application/json;
    sendfile on;
    tcp_nodelay on;
    keepalive_requests 1000000;
    keepalive_timeout 60s;
    open_file_cache max=1000;
    server {
        listen 127.0.0.1:$NGINX_PORT ssl;
        ssl_certificate $TMP/data/server.pem;
        ssl_certificate_key $TMP/data/server-key.pem;
        ssl_session_cache shared:SSL:1m;
        root $TMP/www;
        location = /ghost-api/get_ghosts/ { rewrite ^ /list.json break; }
        location = /healthz { rewrite ^ /healthz.json break; }
        location = /short-list/ { rewrite ^ /short-list.json break; }
        location = /no-such-page { rewrite ^ /missing.json break; }
        location /ghost/ { gzip_static on; }
    }
}
CONF
echo "== starting nginx on 127.0.0.1:$NGINX_PORT"
"$NGINX" -c "$TMP/nginx/nginx.conf" -e "$TMP/nginx/error.log" >"$TMP/nginx/stdout.log" 2>&1 &
NGINX_PID=$!
N="https://127.0.0.1:$NGINX_PORT"
wait_ready "$N/ghost-api/get_ghosts/" "$NGINX_PID" "$TMP/nginx/error.log" 100
cmp <(curl -fsS --cacert "$CA" -H 'Accept-Encoding: gzip' "$N/ghost/$FILE") "$TMP/www/ghost/$FILE.gz" ||
    { echo "nginx does not serve the same gzip bytes" >&2; exit 1; }

# wrk output -> "<requests/s> <p99 ms> <non-2xx>"
summarise() {
    awk '
        /Requests\/sec:/ { rps = $2 }
        /^ +99%/ { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) { sub(/ms$/, "", v) }
                   else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 }; p99 = v }
        /Non-2xx/ { bad = $NF }
        END { printf "%s %s %s\n", rps, p99, (bad == "" ? 0 : bad) }'
}
run_wrk() {  # label url [wrk options...]
    local label="$1" url="$2"
    shift 2
    wrk -t"$WRK_THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency "$@" "$url" >"$TMP/wrk-$label.txt" 2>&1
    summarise <"$TMP/wrk-$label.txt"
}
memory() {  # [pid]
    awk '/^VmRSS|^VmHWM/ { printf "%s %s kB  ", $1, $2 } END { print "" }' "/proc/${1:-$GHOSTD_PID}/status"
}

declare -A RPS P99 BAD
bench_pair() {  # name path [wrk options...]; GHOSTD_URL / NGINX_PATH override the ghostd base and nginx's path
    local name="$1" path="$2"
    shift 2
    read -r RPS[$name-ghostd] P99[$name-ghostd] BAD[$name-ghostd] < <(run_wrk "$name-ghostd" "${GHOSTD_URL:-$G}$path" "$@")
    read -r RPS[$name-nginx] P99[$name-nginx] BAD[$name-nginx] < <(run_wrk "$name-nginx" "$N${NGINX_PATH:-$path}" "$@")
    printf "%-14s ghostd %9.0f req/s p99 %7.2f ms (non-2xx %s) | nginx %9.0f req/s p99 %7.2f ms | ratio %.2f\n" \
        "$name" "${RPS[$name-ghostd]}" "${P99[$name-ghostd]}" "${BAD[$name-ghostd]}" "${RPS[$name-nginx]}" \
        "${P99[$name-nginx]}" "$(echo "${RPS[$name-ghostd]} / ${RPS[$name-nginx]}" | bc -l)"
    # The README's GET table, written by the bench itself: GET_TABLE=FILE appends the row.
    [ -z "${GET_TABLE:-}" ] || printf "| %s | %.0f | %.2f ms | %.0f | %.2f× | one run |\n" "$name" \
        "${RPS[$name-ghostd]}" "${P99[$name-ghostd]}" "${RPS[$name-nginx]}" \
        "$(echo "${RPS[$name-ghostd]} / ${RPS[$name-nginx]}" | bc -l)" >>"$GET_TABLE"
}

# CPU seconds (user + system) the processes have used so far; nginx counts with its workers.
cpu_seconds() {  # pid...
    local total=0 pid
    for pid in "$@"; do
        total=$((total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat")))
    done
    echo "$total / $(getconf CLK_TCK)" | bc -l
}
# The small answers are measured in ROUNDS rounds, ghostd and nginx taking turns, so that both see
# the same moments of a machine that others share; the row gives the median of the rounds' ratios
# (and their range) and the CPU each answer cost the server (its user and system time; nginx with
# its workers), the steadier figure where the load of others swings.
words() { tr ' ' '\n' | grep .; }
median() { words | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
small_pair() {  # name ghostd-pid path [GHOSTD_URL / NGINX_PATH as for bench_pair]
    local name="$1" pid="$2" path="$3" round g0 g1 n0 n1 rps p99 bad
    local nginx_pids=("$NGINX_PID" $(pgrep -P "$NGINX_PID"))
    local gcpu=0 ncpu=0 greq=0 nreq=0 ratios="" grps="" nrps="" gp99="" gbad=0
    local seconds="${DURATION%s}"
    for round in $(seq 1 "${ROUNDS:-3}"); do
        g0="$(cpu_seconds "$pid")"
        read -r rps p99 bad < <(run_wrk "$name-ghostd-$round" "${GHOSTD_URL:-$G}$path")
        g1="$(cpu_seconds "$pid")"
        gcpu="$(echo "$gcpu + $g1 - $g0" | bc -l)"
        greq="$(echo "$greq + $rps * $seconds" | bc -l)"
        grps="$grps $rps"
        gp99="$gp99 $p99"
        gbad=$((gbad + bad))
        local ghostd_rps="$rps"
        n0="$(cpu_seconds "${nginx_pids[@]}")"
        read -r rps p99 bad < <(run_wrk "$name-nginx-$round" "$N${NGINX_PATH:-$path}")
        n1="$(cpu_seconds "${nginx_pids[@]}")"
        ncpu="$(echo "$ncpu + $n1 - $n0" | bc -l)"
        nreq="$(echo "$nreq + $rps * $seconds" | bc -l)"
        nrps="$nrps $rps"
        ratios="$ratios $(echo "$ghostd_rps / $rps" | bc -l)"
    done
    printf "%-14s ghostd %9.0f req/s p99 %6.2f ms (non-2xx %s) | nginx %9.0f req/s | ratio %.2f (rounds %s)\n" \
        "$name" "$(echo "$grps" | median)" "$(echo "$gp99" | median)" "$gbad" \
        "$(echo "$nrps" | median)" "$(echo "$ratios" | median)" \
        "$(echo "$ratios" | words | xargs printf "%.2f " | sed 's/ $//')"
    printf "%-14s CPU per answer: ghostd %.1f us | nginx %.1f us | ratio %.2f\n" "$name" \
        "$(echo "$gcpu * 1000000 / $greq" | bc -l)" "$(echo "$ncpu * 1000000 / $nreq" | bc -l)" \
        "$(echo "($ncpu / $nreq) / ($gcpu / $greq)" | bc -l)"
    [ -z "${GET_TABLE:-}" ] || printf "| %s | %.0f | %.2f ms | %.0f | %.2f× | median of %s rounds (%s); CPU per answer %.1f µs, nginx %.1f µs |\n" \
        "$name" "$(echo "$grps" | median)" "$(echo "$gp99" | median)" "$(echo "$nrps" | median)" \
        "$(echo "$ratios" | median)" "${ROUNDS:-3}" "$(echo "$ratios" | words | xargs printf "%.2f " | sed 's/ $//')" \
        "$(echo "$gcpu * 1000000 / $greq" | bc -l)" "$(echo "$ncpu * 1000000 / $nreq" | bc -l)" >>"$GET_TABLE"
}

# What the server held while a client tool ran, from its /metrics polled every 0.2 s: the most
# connections (less the poll's own), handshakes in progress and bytes of its header and body
# pools (the clients' own count says only what they opened).
held() {  # base-url pid-of-the-client-tool
    local samples="$TMP/held.txt"
    : >"$samples"
    while kill -0 "$2" 2>/dev/null; do
        curl -fsS --max-time 2 --cacert "$CA" "$1/metrics" >>"$samples" 2>/dev/null || true
        sleep 0.2
    done
    awk '
        function max(a, b) { return a > b ? a : b }
        /^ghostd_open_connections / { c = max(c, $2 - 1) } /^ghostd_handshakes_in_progress / { h = max(h, $2) }
        /^ghostd_header_pool_bytes / { r = max(r, $2) } /^ghostd_body_pool_bytes / { b = max(b, $2) }
        END { printf "server held at most %d connections, %d handshakes, header pool %.1f MB, body pool %.1f MB",
              c, h, r / 1048576, b / 1048576 }' "$samples"
}

# A new ghostd at its defaults (only the per-address share lifted: every client here is
# 127.0.0.1) while HOSTILE_CLIENTS connections of one shape hold on; prints what it holds and its
# memory then.
hostile_memory() {  # label shape
    local port=$((GHOSTD_PORT + 5)) dir="$TMP/hostile" run
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$TMP/data/"*.pem "$dir/"
    # One connection more than the defaults allow, for the bench's own /metrics request.
    "$GHOSTD" --listen "127.0.0.1:$port" --data-dir "$dir" --max-connections-per-address 1000000 \
        --address-share 1 --max-connections 4097 --access-log off >"$TMP/ghostd-hostile.log" 2>&1 &
    HOSTILE_PID=$!
    wait_ready "https://127.0.0.1:$port/healthz" "$HOSTILE_PID" "$TMP/ghostd-hostile.log" 100
    "$SLOW" "$port" "$CA" "$HOSTILE_CLIENTS" 3 "$2" >"$TMP/hostile.txt" &
    run=$!
    local holds rss
    holds="$(held "https://127.0.0.1:$port" "$run")"
    wait "$run" || true
    rss="$(awk '/^VmHWM/ { printf "%.0f MB", $2 / 1024 }' "/proc/$HOSTILE_PID/status")"
    printf "%-34s %s; %s; ghostd: %s\n" "$1" "$(sed 's/^slow uploads: //' "$TMP/hostile.txt")" "$holds" \
        "$(memory "$HOSTILE_PID")"
    # The README's hostile table, written by the bench itself: HOSTILE_TABLE=FILE appends the row.
    [ -z "${HOSTILE_TABLE:-}" ] || printf "| %s | %s | %s | %s |\n" "$1" "$HOSTILE_CLIENTS" \
        "${holds#server held at most }" "$rss" >>"$HOSTILE_TABLE"
    kill "$HOSTILE_PID" && wait "$HOSTILE_PID" 2>/dev/null || true
    HOSTILE_PID=
}

if [ "${UPLOADS_ONLY:-0}" != 1 ] && [ "${HOSTILE_ONLY:-0}" != 1 ]; then
    echo "== small answers, $CONNECTIONS connections, ${ROUNDS:-3} rounds of $DURATION each (target: >= 0.8x nginx; the 404 counts as non-2xx)"
    small_pair healthz "$GHOSTD_PID" "/healthz"
    GHOSTD_URL="$S" NGINX_PATH="/short-list/" small_pair short-list "$SMALL_PID" "/ghost-api/get_ghosts/"
    small_pair not-found "$GHOSTD_PID" "/no-such-page"
fi
if [ "${UPLOADS_ONLY:-0}" != 1 ] && [ "${GET_ONLY:-0}" != 1 ]; then
    SLOW_CLIENTS="${SLOW_CLIENTS:-2000}"
    echo "== slow uploads: $SLOW_CLIENTS connections, each an unfinished 1 MB upload (target: resident < 256 MB)"
    echo "ghostd memory before: $(memory "$SMALL_PID")"
    "$SLOW" "$SMALL_PORT" "$CA" "$SLOW_CLIENTS" 6 >"$TMP/slow.txt" &
    SLOW_RUN=$!
    SLOW_HOLDS="$(held "$S" "$SLOW_RUN")"
    wait "$SLOW_RUN" || true
    echo "$(cat "$TMP/slow.txt"); $SLOW_HOLDS; ghostd memory holding them: $(memory "$SMALL_PID")"
    [ -z "${HOSTILE_TABLE:-}" ] || printf "| %s | %s | %s | %s |\n" "uploads declaring 1 MB (SLOW_CLIENTS)" \
        "$SLOW_CLIENTS" "${SLOW_HOLDS#server held at most }" \
        "$(awk '/^VmHWM/ { printf "%.0f MB", $2 / 1024 }' "/proc/$SMALL_PID/status")" >>"$HOSTILE_TABLE"
    HOSTILE_CLIENTS="${HOSTILE_CLIENTS:-10000}"
    echo "== $HOSTILE_CLIENTS connections held at once by clients as hostile as they come, each on a new ghostd" \
        "at its defaults (per-address share lifted; target: resident < 256 MB)"
    hostile_memory "mid-header (16 KB, never ending)" "header:16300"
    hostile_memory "mid-header (4 KB, never ending)" "header:4000"
    hostile_memory "unfinished TLS record (16 KB)" "record:16000"
    hostile_memory "TLS hello, then nothing" "hello"
    hostile_memory "no TLS at all" "silent"
fi
[ "${SMALL_ONLY:-0}" = 1 ] || [ "${HOSTILE_ONLY:-0}" = 1 ] && exit 0

if [ "${UPLOADS_ONLY:-0}" != 1 ]; then
    echo "== GET load, $CONNECTIONS connections, $DURATION each (targets: >= 0.8x nginx, p99 <= 20 ms)"
    echo "ghostd memory before load: $(memory)"
    bench_pair ghost-gzip "/ghost/$FILE" -H 'Accept-Encoding: gzip'
    bench_pair ghost-plain "/ghost/$FILE"
    bench_pair list "/ghost-api/get_ghosts/"
    echo "ghostd memory after GET load: $(memory)"
fi
[ "${GET_ONLY:-0}" = 1 ] && exit 0

echo "== durable uploads, $CONNECTIONS connections, ${UPLOAD_ROUNDS:-5} rounds of $DURATION each beside the raw loop (targets: >= 0.5x raw inserts, p99 <= 50 ms)"
"$TOOL" upload-body "$TMP/upload.json"
"$TOOL" upload-pack "$TMP/upload.pack"
# The game sends its uploads packed and gzip-compressed (JSON to a service that refuses the packed
# form); the JSON body, gzip-compressed and plain, is measured beside it.
gzip -c -n "$TMP/upload.json" >"$TMP/upload.json.gz"
gzip -c -n "$TMP/upload.pack" >"$TMP/upload.pack.gz"
cat >"$TMP/upload.lua" <<'LUA'
local f = assert(io.open(os.getenv("GHOSTD_UPLOAD_BODY"), "rb"))
wrk.method = "POST"
wrk.body = f:read("*a")
f:close()
wrk.headers["Content-Type"] = os.getenv("GHOSTD_UPLOAD_TYPE") or "application/json"
if os.getenv("GHOSTD_UPLOAD_GZIP") == "1" then wrk.headers["Content-Encoding"] = "gzip" end
LUA
declare -A UP
stored() { curl -fsS --cacert "$CA" "$G/metrics" | awk '/^ghostd_stored_ghosts /{print $2}'; }
# One load of uploads: adds its rate and p99 to the body's lists (the rate also as its "last"),
# and its non-2xx, stored uploads and ghostd's CPU seconds to the body's sums.
upload_load() {  # name body-file gzip(0|1) [content-type]
    local before after cpu0 cpu1 rps p99 bad
    before="$(stored)"
    cpu0="$(cpu_seconds "$GHOSTD_PID")"
    read -r rps p99 bad < <(GHOSTD_UPLOAD_BODY="$2" GHOSTD_UPLOAD_GZIP="$3" \
        GHOSTD_UPLOAD_TYPE="${4:-application/json}" run_wrk "upload-$1" "$G/ghostupload" -s "$TMP/upload.lua")
    cpu1="$(cpu_seconds "$GHOSTD_PID")"
    after="$(stored)"
    UP[$1-rps]+=" $rps" UP[$1-p99]+=" $p99" UP[$1-last]="$rps"
    UP[$1-bad]=$((${UP[$1-bad]:-0} + bad)) UP[$1-stored]=$((${UP[$1-stored]:-0} + after - before))
    UP[$1-cpu]="$(echo "${UP[$1-cpu]:-0} + $cpu1 - $cpu0" | bc -l)"
}
UP_BODIES="packed gzip plain"
uploads() {
    upload_load packed "$TMP/upload.pack.gz" 1 application/x-echo-upload-pack
    upload_load gzip "$TMP/upload.json.gz" 1
    upload_load plain "$TMP/upload.json" 0
}
# The raw batched-insert loop on a fresh file for one round; sets RAW_NOW.
raw_load() {
    rm -f "$TMP/raw.sqlite3" "$TMP/raw.sqlite3-wal" "$TMP/raw.sqlite3-shm"
    RAW_NOW="$("$TOOL" raw-insert "sqlite:$TMP/raw.sqlite3" "${DURATION%s}" "$CONNECTIONS" | awk '{print $3}')"
    UP[raw]+=" $RAW_NOW"
}
# The machine is shared, and what others run swings from one second to the next: so the raw loop
# and the uploads take turns on the same cores in UPLOAD_ROUNDS short rounds (the raw loop before
# the uploads in one round, after them in the next), each upload load is paired with its round's
# raw loop, and the row gives the median of the paired ratios with their range and the load
# averages seen at the rounds' starts.
UPLOAD_ROUNDS="${UPLOAD_ROUNDS:-5}"
UP_LOADS=""
for round in $(seq 1 "$UPLOAD_ROUNDS"); do
    UP_LOADS+=" $(cut -d' ' -f1 /proc/loadavg)"
    if [ $((round % 2)) = 1 ]; then raw_load && uploads; else uploads && raw_load; fi
    for body in $UP_BODIES; do UP[$body-ratios]+=" $(echo "${UP[$body-last]} / $RAW_NOW" | bc -l)"; done
    printf "round %s: load %s, raw loop %s rows/s, uploads packed %s/s, JSON gzip %s/s, plain %s/s\n" "$round" \
        "${UP_LOADS##* }" "$RAW_NOW" "${UP[packed-last]}" "${UP[gzip-last]}" "${UP[plain-last]}"
done
echo "ghostd memory after uploads: $(memory)"
fmt2() { words | awk '{ printf "%s%.2f", (NR > 1 ? "–" : ""), $1 }'; }
LOAD_RANGE="$(echo "$UP_LOADS" | words | sort -g | sed -n '1p;$p' | paste -sd' ' | awk '{ print ($1 == $2 ? $1 : $1 "–" $2) }')"
RAW_MEDIAN="$(echo "${UP[raw]}" | median)"
echo "raw-insert sqlite: rounds ${UP[raw]} rows/s (median $RAW_MEDIAN)"
declare -A UP_LABEL=([packed]="packed, gzip (as the game sends)" [gzip]="JSON, gzip" [plain]="JSON, plain")
for body in $UP_BODIES; do
    ratio="$(echo "${UP[$body-ratios]}" | median)"
    ratios="$(echo "${UP[$body-ratios]}" | words | sort -g | sed -n '1p;$p' | fmt2)"
    rps="$(echo "${UP[$body-rps]}" | median)"
    p99="$(echo "${UP[$body-p99]}" | median)"
    p99max="$(echo "${UP[$body-p99]}" | words | sort -g | tail -n1)"
    cpu="$(echo "${UP[$body-cpu]} * 1000000 / ${UP[$body-stored]}" | bc -l)"
    printf "uploads %-6s ghostd %9.0f req/s p99 %7.2f ms (worst round %.2f ms; non-2xx %s; stored %s) | ratio %.2f (median of %s rounds, %s) | CPU per upload (ghostd, user + system) %.0f us\n" \
        "$body" "$rps" "$p99" "$p99max" "${UP[$body-bad]}" "${UP[$body-stored]}" "$ratio" "$UPLOAD_ROUNDS" "$ratios" "$cpu"
    # The README's upload rows, written by the bench itself: README_ROW=FILE appends them there.
    [ -z "${README_ROW:-}" ] || printf "| %s | %s | %s | %s | %s | %.0f | %.2f ms (worst %.2f) | %.0f | **%.2f×** (%s) | %.0f µs |\n" "$(nproc)" \
        "$WORKERS" "$(date -u +%Y-%m-%d)" "$LOAD_RANGE" "${UP_LABEL[$body]}" \
        "$rps" "$p99" "$p99max" "$RAW_MEDIAN" "$ratio" "$ratios" "$cpu" >>"$README_ROW"
done

[ -n "${BENCH_PG_URL:-}" ] || exit 0
echo "== durable uploads on PostgreSQL, $CONNECTIONS connections, $DURATION"
psql -q "$BENCH_PG_URL" -c "CREATE SCHEMA $PG_SCHEMA" >/dev/null
case "$BENCH_PG_URL" in *\?*) SEP="&" ;; *) SEP="?" ;; esac
PG_URL="$BENCH_PG_URL${SEP}options=-csearch_path%3D$PG_SCHEMA"
PG_PORT=$((GHOSTD_PORT + 2))
mkdir -p "$TMP/pgdata"
cp "$TMP/data/"*.pem "$TMP/pgdata/"
"$GHOSTD" --listen "127.0.0.1:$PG_PORT" --threads "$WORKERS" --data-dir "$TMP/pgdata" --db "$PG_URL" --uploads-per-minute 0 \
    --access-log off >"$TMP/ghostd-pg.log" 2>&1 &
PG_PID=$!
P="https://127.0.0.1:$PG_PORT"
wait_ready "$P/healthz" "$PG_PID" "$TMP/ghostd-pg.log" 100
read -r PG_RPS PG_P99 PG_BAD < <(GHOSTD_UPLOAD_BODY="$TMP/upload.json" run_wrk upload-pg "$P/ghostupload" -s "$TMP/upload.lua")
PG_MEM="$(awk '/^VmRSS|^VmHWM/ { printf "%s %s kB  ", $1, $2 }' "/proc/$PG_PID/status")"
RAW_PG="$("$TOOL" raw-insert "$PG_URL" "${DURATION%s}" "$CONNECTIONS")"
RAW_PG_RPS="$(echo "$RAW_PG" | awk '{print $3}')"
printf "uploads (pg)   ghostd %9.0f req/s p99 %7.2f ms (non-2xx %s) | %s | ratio %.2f\n" \
    "$PG_RPS" "$PG_P99" "$PG_BAD" "$RAW_PG" "$(echo "$PG_RPS / $RAW_PG_RPS" | bc -l)"
echo "ghostd (pg) memory: $PG_MEM"
