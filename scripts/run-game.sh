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
    # A new store starts with the seed ghosts (recorded runs of every level), so there is
    # something to race on the first start.
    if [ -z "${GHOSTD_DB:-}" ] && [ ! -e "$ghostd_data/ghosts.sqlite3" ] && [ -d assets/seed_ghosts ]; then
        "$bin/server/ghostd" --data-dir "$ghostd_data" --import assets/seed_ghosts
    fi
    "$bin/server/ghostd" --data-dir "$ghostd_data" &
    ghostd_pid=$!
    # The game trusts ghostd's local CA through its CA-file setting; its built-in addresses are
    # ghostd's default (https://localhost:4001), so the player's runs are uploaded there and the
    # next play of a course races them. Wait until ghostd takes connections (at most 5 s).
    for _ in $(seq 1 50); do
        [ -f "$ghostd_data/ca.pem" ] && (exec 3<>/dev/tcp/127.0.0.1/4001) 2>/dev/null && break
        sleep 0.1
    done
    export ECHORUN_ca_file="$ghostd_data/ca.pem"
fi

# With no arguments the game opens its window at its first screen. On a machine without a display
# (no X or Wayland session, no SDL_VIDEODRIVER chosen) it plays the scripted finish run headless
# instead, then shoots the finish through the real renderer offscreen, so the whole chain (set-up,
# build, ghostd, game, renderer) still runs and leaves a picture to look at.
if [ $# -eq 0 ]; then
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${SDL_VIDEODRIVER:-}" ]; then
        # The game's own first screen: privacy on a first start, then the menu.
        :
    else
        echo "run-game: no display here; playing the scripted finish run of Level1 headless (it is uploaded)"
        "$bin/game/main/echorun" --headless --scene Level1 --input tests/runs/Level1_finish.input
        shot="$bin/screenshots/run-game-finish.png"
        mkdir -p "$(dirname "$shot")"
        SDL_VIDEODRIVER=offscreen "$bin/game/main/echorun" --scene Level1 \
            --input tests/runs/Level1_finish.input --screenshot "$shot" --at 14.5
        echo "run-game: the finish as the player sees it, racing the seed and earlier runs' ghosts: $shot"
        exit 0
    fi
fi
"$bin/game/main/echorun" "$@"
