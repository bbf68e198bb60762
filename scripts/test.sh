#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, checks the format, builds everything and runs every test:
#   1. the dev build (warnings as errors) and all its tests, ghostd's on SQLite and on a throwaway
#      PostgreSQL 15 cluster,
#      then the two Debian packages made from that build, checked by lintian and systemd-analyze,
#      and run from a temporary root they are unpacked into;
#   2. the web build (WebAssembly, Debian's Emscripten) played in Debian's Chromium through Playwright;
#   3. the unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, built with clang
#      (warnings as errors), so every change also compiles cleanly with a second compiler;
#   4. the monkey (random taps, clicks, drags, keys and pad events over every scene) under the
#      same sanitizers for two minutes, with a fixed seed it prints;
#   5. the upload validator's fuzz target for a bounded time.
# Every step runs unconditionally: a step whose script is missing or fails ends the run with an
# error (tests/scripts checks that), and the PostgreSQL tests fail rather than skip without their
# cluster (ECHO_TEST_PG_REQUIRED).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen

cleanup() { scripts/pg-test-cluster.sh stop >/dev/null 2>&1 || true; }
trap cleanup EXIT
ECHO_TEST_PG_URL=$(scripts/pg-test-cluster.sh start | tail -n 1)
[ -n "$ECHO_TEST_PG_URL" ] || { echo "test: the PostgreSQL cluster printed no URL" >&2; exit 1; }
export ECHO_TEST_PG_URL ECHO_TEST_PG_REQUIRED=1 ECHO_TEST_BROWSER_REQUIRED=1
echo "test: PostgreSQL at $ECHO_TEST_PG_URL"

echo "== format check (clang-format --dry-run -Werror against .clang-format)"
./scripts/check-format.sh

echo "== dev build and all tests"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" --timeout 300

echo "== Debian packages from the dev build: built, linted, run from an unpacked root"
./scripts/package.sh build/packages build/dev
./scripts/package-test.sh build/packages

echo "== web build (WebAssembly + WebGL2) and the browser test in Chromium"
WEB_JOBS=$jobs ./scripts/web.sh test

echo "== unit tests under ASan + UBSan, clang (the asan build preset builds only the unit-test programs and the two programs)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --preset asan -j "$jobs" --timeout 300

echo "== monkey: random input over every scene under ASan + UBSan (fixed seed, bounded)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build/asan/tools/monkey/monkey --seed "${MONKEY_SEED:-2027}" --seconds "${MONKEY_SECONDS:-120}"

echo "== upload validator fuzzing (bounded)"
FUZZ_SECONDS=${FUZZ_SECONDS:-60} scripts/fuzz-validator.sh
echo "== all tests passed"
