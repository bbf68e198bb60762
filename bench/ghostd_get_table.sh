#!/bin/bash
# Runs the load bench's GET loads (a ghost file gzip and plain, the list, beside nginx serving the
# same bytes) and its small answers (/healthz, a one-entry list, a 404, in rounds), and writes
# them with ghostd's resident memory at GHOSTS stored ghosts into the GET table of
# bench/README.md, between its markers: the figures there come from here.
#   bench/ghostd_get_table.sh [BUILD_DIR]    (default build/release)
#   env: as ghostd_load.sh (GHOSTS 100000, DURATION 10s, ROUNDS 3, WORKERS, SEED_CACHE, ...)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
ROWS="$(mktemp)"
OUT="$(mktemp)"
trap 'rm -f "$ROWS" "$OUT"' EXIT
LOAD="$(cut -d' ' -f1 /proc/loadavg)"
GET_TABLE="$ROWS" GET_ONLY=1 "$ROOT/bench/ghostd_load.sh" "$BUILD" | tee "$OUT"
[ -s "$ROWS" ] || { echo "no GET row was measured" >&2; exit 1; }
MEMORY="$(sed -n 's/^ghostd memory after GET load: //p' "$OUT")"
WORKERS="${WORKERS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}"
python3 - "$ROOT/bench/README.md" "$ROWS" "$(nproc)" "$WORKERS" "${GHOSTS:-100000}" "$MEMORY" "$LOAD" "$OUT" <<'PY'
import sys, datetime, re
readme, rows, cores, workers, ghosts, memory, load, out = sys.argv[1], open(sys.argv[2]).read(), *sys.argv[3:]
# The bench's own names of its loads, told as what they are, with the sizes it printed.
printed = open(out).read()
def size(pattern):
    found = re.search(pattern, printed, re.M)
    return found.group(1) if found else "?"
names = {
    "healthz": "`/healthz` (%s B)" % size(r"healthz (\d+) B"),
    "short-list": "a one-entry list (%s B)" % size(r"one-entry list (\d+) B"),
    "not-found": "a 404 (%s B)" % size(r"404 (\d+) B"),
    "ghost-gzip": "a ghost file as the game asks for it (gzip, %s B)" % size(r"gzip (\d+) B"),
    "ghost-plain": "the same file to a client without gzip (%s B)" % size(r"ghost \S+ (\d+) B"),
    "list": "the whole ghost list (%s B)" % size(r"^list (\d+) B"),
}
rows = "".join(re.sub(r"^\| (\S+) \|", lambda m: "| %s |" % names.get(m.group(1), m.group(1)), row) + "\n"
               for row in rows.splitlines())
rss = re.search(r"VmRSS:\s+(\d+)", memory)
hwm = re.search(r"VmHWM:\s+(\d+)", memory)
text = open(readme).read()
begin, end = "<!-- get table: bench/ghostd_get_table.sh -->\n", "<!-- end of get table -->"
head = ("Measured %s on %s cores (load average %s at the start), %s ghostd loops and as many nginx workers; "
        "%s ghosts stored.\n\n"
        "| load | ghostd req/s | ghostd p99 | nginx req/s | × nginx | how |\n|---|---|---|---|---|---|\n"
        % (datetime.date.today().isoformat(), cores, load, workers, ghosts))
tail = ("\nghostd resident after these loads, holding %s ghosts: %.0f MB (peak %.0f MB).\n"
        % (ghosts, int(rss.group(1)) / 1024, int(hwm.group(1)) / 1024)) if rss and hwm else ""
a, b = text.index(begin) + len(begin), text.index(end)
open(readme, "w").write(text[:a] + head + rows + tail + text[b:])
PY
echo "bench/README.md GET table written"
