#!/usr/bin/env bash
# Builds the libraries the web build links (zlib, FreeType, SDL2, SDL2_ttf, Bullet) for
# WebAssembly from Debian's own source packages, once, into build/webdeps/prefix. The versions
# are the ones Debian ships; nothing else is downloaded. A stamp per library keeps later runs free.
# Usage: scripts/web-deps.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${1:-$(nproc)}
deps=$root/build/webdeps
src=$deps/src
prefix=$deps/prefix
mkdir -p "$src" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/lib/cmake/glm"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

# Debian's source packages need a deb-src line beside the system's binary one.
ensure_deb_src() {
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
        $SUDO tee /etc/apt/sources.list.d/echorun-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        $SUDO apt-get update -qq
    fi
}

# unpack PACKAGE DIR: the Debian source package, patched as Debian builds it, in $src/DIR.
unpack() {
    local package=$1 dir=$2
    [ -d "$src/$dir" ] && return
    ensure_deb_src
    (cd "$src" && ls "${package}"_*.dsc >/dev/null 2>&1 || (cd "$src" && apt-get source -qq --download-only "$package"))
    local dsc
    dsc=$(cd "$src" && ls "${package}"_*.dsc | head -n 1)
    (cd "$src" && dpkg-source --no-check -x "$dsc" "$dir" >/dev/null)
}

# Configures with Emscripten's toolchain file directly: emcmake would also set node as the
# cross-compiling emulator, which breaks every try_run these projects make.
configure() {
    local dir=$1; shift
    cmake -S "$src/$dir" -B "$deps/build/$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=$toolchain \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$dir.configure.log"
}

built() { [ -f "$deps/$1.stamp" ]; }
done_with() { touch "$deps/$1.stamp"; echo "web-deps: $1 built"; }

if ! built zlib; then
    unpack zlib zlib
    # Debian's zlib source leaves out files its CMake project lists; its library is 15 C files.
    mkdir -p "$deps/build/zlib"
    [ -f "$src/zlib/zconf.h" ] || cp "$src/zlib/zconf.h.in" "$src/zlib/zconf.h"
    (cd "$src/zlib" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
        inffast inflate inftrees trees uncompr zutil; do
        emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$c.c" -o "$deps/build/zlib/$c.o" &
    done; for job in $(jobs -p); do wait "$job"; done)
    emar rcs "$prefix/lib/libz.a" "$deps/build/zlib"/*.o
    cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$prefix/include/"
    printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: 1.2.13\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
        "$prefix" >"$prefix/lib/pkgconfig/zlib.pc"
    done_with zlib
fi

if ! built freetype; then
    unpack freetype freetype
    # Against our zlib (its own copy clashes with it at link time); no other optional library.
    configure freetype -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$prefix" \
        -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
    cmake --build "$deps/build/freetype" -j "$jobs" >/dev/null
    cmake --install "$deps/build/freetype" >/dev/null
    done_with freetype
fi

if ! built sdl2; then
    unpack libsdl2 sdl2
    configure sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
    cmake --build "$deps/build/sdl2" -j "$jobs" >/dev/null
    cmake --install "$deps/build/sdl2" >/dev/null
    done_with sdl2
fi

if ! built sdl2_ttf; then
    unpack libsdl2-ttf sdl2_ttf
    configure sdl2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
        -DSDL2_DIR="$prefix/lib/cmake/SDL2" -Dfreetype_DIR="$prefix/lib/cmake/freetype"
    cmake --build "$deps/build/sdl2_ttf" -j "$jobs" >/dev/null
    cmake --install "$deps/build/sdl2_ttf" >/dev/null
    done_with sdl2_ttf
fi

if ! built bullet; then
    unpack bullet bullet
    configure bullet -DBUILD_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON \
        -DUSE_DOUBLE_PRECISION=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
    cmake --build "$deps/build/bullet" -j "$jobs" --target BulletDynamics BulletCollision LinearMath >/dev/null
    # Installed library by library: the project's own install step wants libraries not built here.
    for library in LinearMath BulletCollision BulletDynamics; do
        cmake --install "$deps/build/bullet/src/$library" >/dev/null
    done
    cp "$src/bullet/src/btBulletCollisionCommon.h" "$src/bullet/src/btBulletDynamicsCommon.h" "$prefix/include/bullet/"
    printf 'prefix=%s\nName: bullet\nDescription: Bullet physics\nVersion: 3.24\nLibs: -L${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath\nCflags: -I${prefix}/include/bullet\n' \
        "$prefix" >"$prefix/lib/pkgconfig/bullet.pc"
    done_with bullet
fi

printf 'prefix=%s\nName: SDL2_ttf\nDescription: SDL2_ttf\nVersion: 2.20.1\nRequires: sdl2 freetype2\nLibs: -L${prefix}/lib -lSDL2_ttf\nCflags: -I${prefix}/include/SDL2\n' \
    "$prefix" >"$prefix/lib/pkgconfig/SDL2_ttf.pc"
# OpenAL is Emscripten's own (on Web Audio); glm is header-only and comes from Debian's package.
printf 'Name: openal\nDescription: OpenAL on Web Audio\nVersion: 1.1\nLibs: -lopenal\nCflags:\n' >"$prefix/lib/pkgconfig/openal.pc"
ln -sfn /usr/include/glm "$prefix/include/glm"
# The renderer takes its GL types and enums from the system's glcorearb.h in both builds.
mkdir -p "$prefix/include/GL"
ln -sfn /usr/include/GL/glcorearb.h "$prefix/include/GL/glcorearb.h"
cat >"$prefix/lib/cmake/glm/glmConfig.cmake" <<EOF
if(NOT TARGET glm::glm)
    add_library(glm::glm INTERFACE IMPORTED)
    set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
endif()
set(glm_FOUND TRUE)
EOF
echo "web-deps: all libraries in $prefix"
