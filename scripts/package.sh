#!/usr/bin/env bash
# Builds the Debian packages of the two programs from a finished build, with Debian's own tools:
#   scripts/package.sh OUTDIR [BUILD_DIR]
# writes OUTDIR/ghostd_<version>_amd64.deb and OUTDIR/echorun_<version>_amd64.deb. BUILD_DIR is
# build/release when it holds both programs, else build/dev; nothing is compiled here, so the step
# costs seconds. The programs are stripped into the packages; dpkg-shlibdeps finds their library
# dependencies; help2man writes their manual pages from their --help; lintian must find no error
# and systemd-analyze must accept the unit.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: scripts/package.sh OUTDIR [BUILD_DIR]" >&2; exit 2; }
out=$(mkdir -p "$1" && cd "$1" && pwd)
build=${2:-}
if [ -z "$build" ]; then
    build=build/dev
    [ -x build/release/server/ghostd ] && [ -x build/release/game/main/echorun ] && build=build/release
fi
ghostd=$build/server/ghostd
echorun=$build/game/main/echorun
for program in "$ghostd" "$echorun"; do
    [ -x "$program" ] || { echo "package: $program is not built (cmake --build --preset dev)" >&2; exit 1; }
done
version=$("$ghostd" --version | awk '{print $2}')
[ -n "$version" ] || { echo "package: ghostd --version printed no version" >&2; exit 1; }
arch=$(dpkg --print-architecture)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# The library dependencies of the programs given, as a Depends value.
depends_of() {
    mkdir -p "$stage/shlibs/debian"
    printf 'Source: echorun\n\nPackage: echorun\nArchitecture: any\n' >"$stage/shlibs/debian/control"
    local paths=()
    for p in "$@"; do paths+=("$(realpath "$p")"); done
    (cd "$stage/shlibs" && dpkg-shlibdeps -O "${paths[@]}" 2>/dev/null) | sed -n 's/^shlibs:Depends=//p'
}

# The files every package carries in /usr/share/doc: copyright and a compressed changelog.
add_docs() {
    local root=$1 name=$2
    install -d -m 0755 "$root/usr/share/doc/$name"
    install -m 0644 packaging/copyright "$root/usr/share/doc/$name/copyright"
    printf '%s (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- Echo Run developers <dev@echorun.invalid>  %s\n' \
        "$name" "$version" "$version" "$(date -R -d @"${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")" |
        gzip -9n >"$root/usr/share/doc/$name/changelog.gz"
    chmod 0644 "$root/usr/share/doc/$name/changelog.gz"
}

# The program's manual page, made by help2man from its own --help (which the settings and option
# tables print), so it never drifts from the program: man_page ROOT PROGRAM SECTION SUMMARY
man_page() {
    local root=$1 program=$2 section=$3 summary=$4
    install -d -m 0755 "$root/usr/share/man/man$section"
    help2man --no-info --section "$section" --name "$summary" --version-string "$version" "$program" |
        gzip -9n >"$root/usr/share/man/man$section/$(basename "$program").$section.gz"
    chmod 0644 "$root/usr/share/man/man$section/$(basename "$program").$section.gz"
}

# control NAME ROOT DEPENDS SECTION SUMMARY DESCRIPTION
write_control() {
    local name=$1 root=$2 depends=$3 section=$4 summary=$5 description=$6
    local size
    size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
    install -d -m 0755 "$root/DEBIAN"
    {
        echo "Package: $name"
        echo "Version: $version"
        echo "Architecture: $arch"
        echo "Maintainer: Echo Run developers <dev@echorun.invalid>"
        echo "Installed-Size: $size"
        echo "Depends: $depends"
        echo "Section: $section"
        echo "Priority: optional"
        echo "Homepage: https://echorun.invalid/"
        echo "Description: $summary"
        echo "$description" | fold -s -w 76 | sed 's/^/ /; s/ *$//'
    } >"$root/DEBIAN/control"
}

# ghostd: the program, its settings file, the service unit and log rotation.
root=$stage/ghostd
install -d -m 0755 "$root/usr/bin" "$root/etc/ghostd" "$root/lib/systemd/system" "$root/etc/logrotate.d"
strip --strip-unneeded -o "$root/usr/bin/ghostd" "$ghostd"
chmod 0755 "$root/usr/bin/ghostd"
"$ghostd" --settings-conf >"$root/etc/ghostd/ghostd.conf"
chmod 0644 "$root/etc/ghostd/ghostd.conf"
install -m 0644 packaging/ghostd.service "$root/lib/systemd/system/ghostd.service"
install -m 0644 packaging/ghostd.logrotate "$root/etc/logrotate.d/ghostd"
add_docs "$root" ghostd
man_page "$root" "$ghostd" 1 "Echo Run ghost service"
write_control ghostd "$root" "$(depends_of "$root/usr/bin/ghostd")" net "Echo Run ghost service" \
    "ghostd stores the runs Echo Run players upload and serves them back as ghosts over HTTPS with JSON, on SQLite (one machine) or PostgreSQL (several instances). The package runs it as a hardened systemd service with its own user; settings live in /etc/ghostd/ghostd.conf."
printf '/etc/ghostd/ghostd.conf\n/etc/logrotate.d/ghostd\n' >"$root/DEBIAN/conffiles"
for script in postinst prerm postrm; do
    install -m 0755 "packaging/ghostd.$script" "$root/DEBIAN/$script"
done
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/ghostd_${version}_${arch}.deb" >/dev/null

# echorun: the game with its scenes and generated assets beside it, started from /usr/games.
root=$stage/echorun
install -d -m 0755 "$root/usr/lib/echorun" "$root/usr/games"
strip --strip-unneeded -o "$root/usr/lib/echorun/echorun" "$echorun"
chmod 0755 "$root/usr/lib/echorun/echorun"
cp -r assets "$root/usr/lib/echorun/assets"
cp -r "$build/assets" "$root/usr/lib/echorun/streaming_assets"
find "$root/usr/lib/echorun" -type d -exec chmod 0755 {} + && find "$root/usr/lib/echorun" -type f ! -name echorun -exec chmod 0644 {} +
ln -s ../lib/echorun/echorun "$root/usr/games/echorun"
add_docs "$root" echorun
man_page "$root" "$echorun" 6 "3D parkour game with ghost racing"
write_control echorun "$root" "$(depends_of "$root/usr/lib/echorun/echorun"), fonts-dejavu-core" games \
    "3D parkour game with ghost racing" \
    "Echo Run is a 3D parkour game: run hand-built courses while the recorded runs of other players replay beside you as ghosts."
dpkg-deb --root-owner-group -Zxz --build "$root" "$out/echorun_${version}_${arch}.deb" >/dev/null

# The unit must be one systemd accepts; checked on this machine with the packaged program where the
# unit expects it to be installed.
install -d "$stage/verify"
sed "s|^ExecStart=/usr/bin/ghostd|ExecStart=$stage/ghostd/usr/bin/ghostd|" packaging/ghostd.service \
    >"$stage/verify/ghostd.service"
systemd-analyze verify "$stage/verify/ghostd.service"
lintian --fail-on error --tag-display-limit 0 "$out/ghostd_${version}_${arch}.deb" "$out/echorun_${version}_${arch}.deb"
echo "package: $out/ghostd_${version}_${arch}.deb $out/echorun_${version}_${arch}.deb"
