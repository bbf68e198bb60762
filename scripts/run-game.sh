#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release tree, starts a local ghostd on its embedded
# default (127.0.0.1:4001, HTTPS with its own local CA) and runs the game against it. ghostd stops
# when the game ends. Extra arguments go to echorun (e.g. --scene DevCourse).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

bin=build/release
ghostd_data=${GHOSTD_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ghostd}
ghostd_pid=""
stop_ghostd() { [ -n "$ghostd_pid" ] && kill -TERM "$ghostd_pid" 2>/dev/null && wait "$ghostd_pid" 2>/dev/null || true; }
trap stop_ghostd EXIT

if [ -x "$bin/server/ghostd" ]; then
    "$bin/server/ghostd" --data-dir "$ghostd_data" &
    ghostd_pid=$!
    # The game trusts ghostd's local CA through its CA-file setting.
    for _ in $(seq 1 50); do [ -f "$ghostd_data/ca.pem" ] && break; sleep 0.1; done
    export ECHORUN_ca_file="$ghostd_data/ca.pem"
fi

# The windowed game is not in this build yet: with no arguments the script runs the headless game
# through the test course with the scripted finish run, so the whole chain (set-up, build, ghostd,
# game) runs and the log ends with the finish records and the player's final position.
if [ $# -eq 0 ]; then
    echo "run-game: the windowed game is not in this build yet; running the headless game"
    set -- --headless --scene DevCourse --input tests/runs/devcourse_finish.input
fi
"$bin/game/main/echorun" "$@"
