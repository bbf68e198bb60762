#!/usr/bin/env bash
# Plays every committed input script (tests/runs/*.input) headless with a fresh data folder and
# prints one fingerprint block per run: its exit code, the player's exact final position, the
# SHA-256 of its whole log and of every file the run left (preferences, ghost records). Two trees
# that behave the same print the same text, so a refactoring is checked by diffing the output
# before and after it:
#   scripts/runs-fingerprint.sh build/dev > before.txt   (… change, rebuild …)
#   scripts/runs-fingerprint.sh build/dev > after.txt && diff before.txt after.txt
# BUILD (default build/dev) holds game/main/echorun. No ghost service is reached (dead addresses);
# the random generator has a fixed seed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
echorun="$build/game/main/echorun"
[ -x "$echorun" ] || { echo "runs-fingerprint: no $echorun; build first" >&2; exit 1; }
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen
export ECHORUN_Url_GetGhosts=https://127.0.0.1:9/ghost-api/get_ghosts/ \
    ECHORUN_urlGhostsBase=https://127.0.0.1:9/ghost/ ECHORUN_urlWebApiBase=https://127.0.0.1:9
# One fixed folder, so that paths in the logs are the same from one run to the next.
work=${TMPDIR:-/tmp}/echo-runs-fingerprint-$(id -u)
trap 'rm -rf "$work"' EXIT

# The scene (and extra arguments) a script is played on, from its name.
arguments_for() {
    case "$1" in
        devcourse_*) echo "--scene DevCourse" ;;
        ads_test_*) echo "--scene AdsTestScene" ;;
        first_input) echo "--scene TimerFixture --scene-dir tests/fixtures/scenes" ;;
        menu_playthrough) echo "--seconds 32 --scene-dir tests/fixtures/levels --level-list tests/fixtures/levels/level_list.json" ;;
        *_*) echo "--scene ${1%%_*}" ;;
        *) echo "--scene $1" ;;
    esac
}

for script in tests/runs/*.input; do
    name=$(basename "$script" .input)
    rm -rf "$work" && mkdir -p "$work/data"
    # shellcheck disable=SC2046
    set +e
    "$echorun" --headless --seed 1 $(arguments_for "$name") --input "$script" --data-dir "$work/data" \
        >"$work/out.txt" 2>"$work/log.txt"
    code=$?
    set -e
    echo "== $name exit $code"
    grep "player final position" "$work/log.txt" || echo "(no final position)"
    echo "log $(sha256sum <"$work/log.txt" | cut -c1-64) ($(wc -l <"$work/log.txt") lines)"
    # Random identities (the player's id, an upload's run id: 32 hex digits) and the wall-clock names
    # of uploads waiting in the outbox are left out; the rest of each file counts.
    (cd "$work/data" && find . -type f | LC_ALL=C sort | while read -r file; do
        name=$file
        case "$file" in */outbox/*) name="${file%/*}/(queued)" ;; esac
        echo "$(sed -E 's/"[0-9a-f]{32}"/"-"/g' "$file" | sha256sum | cut -c1-64)  $name"
    done)
done
