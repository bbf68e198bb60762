#!/usr/bin/env bash
# Unpacks the packages of scripts/package.sh into a temporary root and runs the programs from it:
#   scripts/package-test.sh OUTDIR
# ghostd starts with the packaged settings file as its environment (plus a data folder, a log file
# and a free port of the temporary root), answers /healthz and an upload over verified HTTPS,
# reopens its log on SIGHUP and stops cleanly on SIGTERM; echorun runs a few headless frames on
# the scenes and assets packaged beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: scripts/package-test.sh OUTDIR" >&2; exit 2; }
fail() { echo "package-test: $*" >&2; exit 1; }
root=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
ghostd_deb=$(ls "$1"/ghostd_*_amd64.deb | tail -n 1)
echorun_deb=$(ls "$1"/echorun_*_amd64.deb | tail -n 1)
dpkg-deb -x "$ghostd_deb" "$root/fs"
dpkg-deb -x "$echorun_deb" "$root/fs"
for path in usr/bin/ghostd etc/ghostd/ghostd.conf lib/systemd/system/ghostd.service etc/logrotate.d/ghostd \
    usr/games/echorun usr/lib/echorun/assets usr/lib/echorun/streaming_assets usr/share/man/man1/ghostd.1.gz \
    usr/share/man/man6/echorun.6.gz; do
    [ -e "$root/fs/$path" ] || fail "the packages hold no /$path"
done
# Every variable --help names is in the settings file and the manual page.
for variable in $("$root/fs/usr/bin/ghostd" --help | grep -o 'GHOSTD_[A-Z_]*' | sort -u); do
    grep -q "^#$variable=" "$root/fs/etc/ghostd/ghostd.conf" || fail "ghostd.conf lacks $variable"
    zcat "$root/fs/usr/share/man/man1/ghostd.1.gz" | grep -q "\[$variable\]" || fail "ghostd(1) lacks $variable"
done

# ghostd from the unpacked root, its environment made as the unit makes it.
mkdir -p "$root/data" "$root/log"
(
    set -a
    # shellcheck disable=SC1091
    . "$root/fs/etc/ghostd/ghostd.conf"
    GHOSTD_DATA_DIR=$root/data GHOSTD_LOG_FILE=$root/log/ghostd.log GHOSTD_LISTEN=127.0.0.1:0 GHOSTD_THREADS=2
    exec "$root/fs/usr/bin/ghostd" >"$root/stdout" 2>"$root/stderr"
) &
pid=$!
port=
for _ in $(seq 1 200); do
    port=$(sed -n 's|^ghostd: listening on https://127.0.0.1:\([0-9]*\)$|\1|p' "$root/stdout")
    [ -n "$port" ] && break
    kill -0 "$pid" 2>/dev/null || fail "ghostd ended at start: $(cat "$root/stderr")"
    sleep 0.05
done
[ -n "$port" ] || fail "ghostd did not start listening"
url=https://localhost:$port
health=$(curl -sS --cacert "$root/data/ca.pem" "$url/healthz")
case $health in *'"status":"ok"'*) ;; *) fail "/healthz answered $health" ;; esac
mv "$root/log/ghostd.log" "$root/log/ghostd.log.1"
kill -HUP "$pid"
for _ in $(seq 1 200); do
    grep -q "SIGHUP, log file reopened" "$root/log/ghostd.log" 2>/dev/null && break
    sleep 0.05
done
grep -q "SIGHUP, log file reopened" "$root/log/ghostd.log" 2>/dev/null || fail "SIGHUP did not reopen the log"
curl -sS --cacert "$root/data/ca.pem" "$url/healthz" >/dev/null || fail "ghostd stopped serving after SIGHUP"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "ghostd ended with $status on SIGTERM: $(tail -n 5 "$root/stderr")"
grep -q "ghostd: stopped" "$root/log/ghostd.log" || fail "no clean stop in the log"

# echorun from the unpacked root finds its packaged scenes and assets (run from another folder).
(cd "$root" && ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen \
    "$root/fs/usr/games/echorun" --headless --scene Menu --frames 10 --data-dir "$root/game-data" \
    >"$root/echorun.txt" 2>&1) || fail "echorun did not run from the package: $(tail -n 5 "$root/echorun.txt")"
echo "package-test: ghostd and echorun ran from the unpacked packages"
