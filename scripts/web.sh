#!/usr/bin/env bash
# The web build of the game (WebAssembly + WebGL2, built with Debian's Emscripten):
#   scripts/web.sh build   the libraries from Debian's sources (once, cached under build/webdeps),
#                          then echorun for the browser into build/web/ (index.html, echorun.js,
#                          echorun.wasm, echorun.data with the packed assets, and soundgen.js +
#                          soundgen.wasm + sound_worker.js, which make the sounds in the page)
#   scripts/web.sh run     builds the page and ghostd (release tree), then starts ghostd on
#                          0.0.0.0:WEB_PORT (default 8080) with its own store (a new one is seeded
#                          with assets/seed_ghosts) serving the page at /play/, and prints the
#                          address to open on a phone on the same network
#   scripts/web.sh test    builds, then plays the game in Debian's Chromium through Playwright
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${WEB_JOBS:-$(nproc)}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
out=$root/build/web
tree=$root/build/webgame
prefix=$root/build/webdeps/prefix

build() {
    scripts/web-deps.sh "$jobs"
    # The generated assets (sounds, flags, nicknames) come from the native tools of the dev tree.
    [ -f build/dev/CMakeCache.txt ] || cmake --preset dev >/dev/null
    cmake --build build/dev -j "$jobs" --target echo_sounds echo_flags echo_nicknames >/dev/null
    if [ ! -f "$tree/build.ninja" ]; then
        PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake -S . -B "$tree" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
            -DPKG_CONFIG_EXECUTABLE="$(command -v pkg-config)" >"$root/build/webgame.configure.log"
    fi
    PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake --build "$tree" -j "$jobs" --target echorun soundgen
    rm -rf "$out"
    mkdir -p "$out"
    cp "$tree/game/main/echorun.js" "$tree/game/main/echorun.wasm" "$tree/tools/soundgen/soundgen.js" \
        "$tree/tools/soundgen/soundgen.wasm" "$out/"
    # The page's file system: the resources, the generated assets but the sounds (the page makes
    # those itself with soundgen.js) and the game's font.
    local fonts=/usr/share/fonts/truetype/dejavu
    python3 /usr/share/emscripten/tools/file_packager.py "$out/echorun.data" --preload "assets@/assets" \
        "build/dev/assets@/streaming" "$fonts/DejaVuSans-Bold.ttf@$fonts/DejaVuSans-Bold.ttf" \
        "$fonts/DejaVuSans.ttf@$fonts/DejaVuSans.ttf" "tests/runs@/runs" --exclude '*.stamp' \
        --exclude 'build/dev/assets/sounds/*' --js-output="$out/echorun.data.js" --no-node >/dev/null
    cp game/main/web/index.html game/main/web/sound_worker.js "$out/"
    for file in echorun.js echorun.wasm echorun.data echorun.data.js index.html soundgen.js soundgen.wasm sound_worker.js; do
        gzip -9 -k -f "$out/$file"
    done
    echo "web build: $out ($(du -b "$out/echorun.wasm.gz" | cut -f1) bytes of wasm gzip-compressed;" \
        "first load $(cat "$out"/*.gz | wc -c) bytes compressed)"
}

# Playwright (playwright-core from npm, as package-lock.json pins it) drives Debian's Chromium.
browser_test() {
    command -v chromium >/dev/null || { echo "web test: no chromium on PATH (Debian package chromium)" >&2; exit 1; }
    if ! command -v npm >/dev/null; then
        SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
        $SUDO apt-get install -y -qq --no-install-recommends npm
    fi
    (cd tests/web && { [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error; })
    local shots=${SHOTS_DIR:-$root/build/web-test-shots}
    SHOTS_DIR=$shots node tests/web/game_test.mjs "$@"
}

# build/web-play: the build with a page whose game talks to the ghostd that served it (the same
# origin: relative addresses, which the browser's fetch takes). The other files are hard links.
play_page() {
    local play=$root/build/web-play
    rm -rf "$play"
    mkdir -p "$play"
    cp -l "$out"/* "$play/" 2>/dev/null || cp "$out"/* "$play/"
    rm -f "$play/index.html" "$play/index.html.gz"
    local origin='<script>Module.preRun.push(function () { ENV.ECHORUN_Url_GetGhosts = "/ghost-api/get_ghosts/"; ENV.ECHORUN_urlGhostsBase = "/ghost/"; ENV.ECHORUN_urlWebApiBase = ""; });</script>'
    grep -q '^<script src="echorun.data.js"></script>$' "$out/index.html" ||
        { echo "web run: index.html has no echorun.data.js script line to put the addresses before" >&2; exit 1; }
    awk -v origin="$origin" '$0 == "<script src=\"echorun.data.js\"></script>" { print origin } { print }' \
        "$out/index.html" >"$play/index.html"
    gzip -9 -k -f "$play/index.html"
}

# ghostd from the release tree on its embedded store, serving build/web-play at /play/.
serve() {
    [ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
    cmake --build build/release -j "$jobs" --target ghostd >/dev/null
    local ghostd=build/release/server/ghostd
    local data=${GHOSTD_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/ghostd}
    if [ -z "${GHOSTD_DB:-}" ] && [ ! -e "$data/ghosts.sqlite3" ] && [ -d assets/seed_ghosts ]; then
        "$ghostd" --data-dir "$data" --import assets/seed_ghosts
    fi
    local port=${WEB_PORT:-8080}
    # The address a phone on the same network opens.
    local address
    address=$(hostname -I 2>/dev/null | awk '{print $1}')
    echo "web: open https://${address:-localhost}:$port/play/ on a phone on the same network" \
        "(ghostd's own local CA: accept the certificate warning once, or install $data/ca.pem; Ctrl+C stops)"
    exec "$ghostd" --data-dir "$data" --listen "0.0.0.0:$port" --web-root "$root/build/web-play"
}

case "${1:-build}" in
    build) build ;;
    run)
        build
        play_page
        serve
        ;;
    test)
        shift
        build
        browser_test "$@"
        ;;
    *) echo "usage: scripts/web.sh build|run|test" >&2; exit 2 ;;
esac
