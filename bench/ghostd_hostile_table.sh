#!/bin/bash
# Runs the load bench's hostile clients (HOSTILE_CLIENTS connections of each shape, then
# SLOW_CLIENTS unfinished 1 MB uploads), each against a new ghostd, and writes what the server
# held (from its /metrics) and its resident memory into the hostile table of bench/README.md, between its
# markers: the figures there come from here.
#   bench/ghostd_hostile_table.sh [BUILD_DIR]    (default build/release)
#   env: as ghostd_load.sh (HOSTILE_CLIENTS 10000, SLOW_CLIENTS 2000, ...)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
ROWS="$(mktemp)"
trap 'rm -f "$ROWS"' EXIT
HOSTILE_TABLE="$ROWS" HOSTILE_ONLY=1 GHOSTS="${GHOSTS:-2000}" "$ROOT/bench/ghostd_load.sh" "$BUILD" |
    grep -vE "^(list|small answers)" || true
[ -s "$ROWS" ] || { echo "no hostile row was measured" >&2; exit 1; }
python3 - "$ROOT/bench/README.md" "$ROWS" "$(nproc)" <<'PY'
import sys, datetime
readme, rows, cores = sys.argv[1], open(sys.argv[2]).read(), sys.argv[3]
text = open(readme).read()
begin, end = "<!-- hostile table: bench/ghostd_hostile_table.sh -->\n", "<!-- end of hostile table -->"
head = ("Measured %s on %s cores.\n\n| clients | tried | held by the server (its /metrics) | ghostd resident |\n"
        "|---|---|---|---|\n" % (datetime.date.today().isoformat(), cores))
a, b = text.index(begin) + len(begin), text.index(end)
open(readme, "w").write(text[:a] + head + rows + text[b:])
PY
echo "bench/README.md hostile table written"
