#!/usr/bin/env bash
# Frame rate of the web build beside the native build: Level1's committed finish run at 390x844,
# in Chromium (software WebGL2) and in echorun with SDL's offscreen driver (llvmpipe), one after
# the other on the same cores (CORES, default 0,1), neither held to a display rate. Prints both frame rates and their ratio
# (goal >= 0.7) and the browser's first frame after the page's load (goal <= 3 s).
# Usage: bench/web_fps.sh [SECONDS]     (needs scripts/web.sh build and the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
cores=${CORES:-0,1}
# Both builds brought up to date first: a stale echorun cannot load today's scenes and would be
# timed drawing nothing.
scripts/web.sh build >/dev/null
[ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target echorun >/dev/null
port=$((20000 + RANDOM % 20000))
node scripts/web-serve.mjs build/web 127.0.0.1 "$port" >/dev/null &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
browser=$(taskset -c "$cores" node bench/web_fps.mjs "http://127.0.0.1:$port/play/" "$seconds")
echo "$browser"
data=$(mktemp -d)
start=$(date +%s.%N)
native_log=$(ECHORUN_frame_cap=0 SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null taskset -c "$cores" build/release/game/main/echorun \
    --data-dir "$data" --scene Level1 --input tests/runs/Level1_finish.input --size 390x844 --seconds "$seconds" 2>&1)
end=$(date +%s.%N)
rm -rf "$data"
frames=$(echo "$native_log" | sed -n 's/.*echorun: ran \([0-9]*\) frames.*/\1/p' | tail -n 1)
native=$(echo "$frames $start $end" | awk '{printf "%.1f", $1 / ($3 - $2)}')
echo "native fps $native ($frames frames in $(echo "$start $end" | awk '{printf "%.2f", $2 - $1}') s, start-up included)"
echo "$browser $native" | awk '{printf "ratio browser/native %.2f (goal >= 0.70)\n", $3 / $NF}'
