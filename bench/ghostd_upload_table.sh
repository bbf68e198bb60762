#!/bin/bash
# Measures durable uploads against the raw batched-insert loop on 3 cores and on all of this
# machine's cores (taskset; ghostd's loops on half of them, as ghostd_load.sh does), and writes
# the rows into the upload table of bench/README.md and of README.md, between their markers: the
# figures there come from here.
#   bench/ghostd_upload_table.sh [BUILD_DIR]    (default build/release)
#   env: CORE_COUNTS ("3 all"), and everything ghostd_load.sh takes (UPLOAD_ROUNDS, CONNECTIONS, ...);
#        DURATION is each round's, 3s here. Each core count takes about 2 minutes.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
ROWS="$(mktemp)"
trap 'rm -f "$ROWS"' EXIT
all=$(nproc)
for cores in ${CORE_COUNTS:-3 all}; do
    [ "$cores" = all ] && cores=$all
    [ "$cores" -le "$all" ] || continue
    echo "== uploads on $cores cores"
    README_ROW="$ROWS" UPLOADS_ONLY=1 DURATION="${DURATION:-3s}" GHOSTS="${GHOSTS:-2000}" taskset -c "0-$((cores - 1))" \
        "$ROOT/bench/ghostd_load.sh" "$BUILD" | grep -E "^uploads|^raw-insert|^==|^round" || true
done
[ -s "$ROWS" ] || { echo "no upload row was measured" >&2; exit 1; }
python3 - "$ROOT/bench/README.md" "$ROOT/README.md" "$ROWS" <<'PY'
import sys
*readmes, rows = sys.argv[1:]
rows = open(rows).read()
begin, end = "<!-- upload table: bench/ghostd_upload_table.sh -->\n", "<!-- end of upload table -->"
head = ("| cores | event loops | measured | load average | body | uploads/s | p99 | raw batched inserts/s | × raw (median of paired rounds; range) | CPU per upload |\n"
        "|---|---|---|---|---|---|---|---|---|---|\n")
for readme in readmes:
    text = open(readme).read()
    a, b = text.index(begin) + len(begin), text.index(end)
    open(readme, "w").write(text[:a] + head + rows + text[b:])
PY
echo "upload table written in bench/README.md and README.md"
