#!/usr/bin/env bash
# Builds the static MinGW-w64 image codecs that the Windows module links (Debian's JUCE uses the system's
# libpng, libjpeg and zlib, and Debian ships MinGW builds of zlib only): libpng and libjpeg-turbo from
# Debian's own source packages. Prints the folder that holds them.
#
# The result is cached outside the work tree (CORVALIS_CACHE_DIR, default ~/.cache/corvalis) under a key
# made from this script, the toolchain file and the compiler, so a fresh clone reuses it. It is built in
# a scratch folder and moved into place in one step, so an interrupted or concurrent run never leaves a
# half-built cache behind.
set -euo pipefail
cd "$(dirname "$0")/.."

triple=x86_64-w64-mingw32
toolchain="$PWD/cmake/toolchains/$triple.cmake"
cache_root="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}"
key=$( (cat "$0" "$toolchain"; "$triple-gcc-posix" --version) | sha256sum | cut -c1-16)
prefix="$cache_root/mingw-codecs-$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/.mingw-codecs-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib/pkgconfig"
log="$work/build.log"
echo "Building the MinGW image codecs into $prefix (log: $log while it runs)" >&2

# Debian's source packages through a private apt configuration with one deb-src entry for the main
# archive, which leaves the machine's own sources untouched.
apt_state="$work/apt"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$work/src"
echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt_state/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_state/sources.list" -o "Dir::Etc::SourceParts=$apt_state/none"
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only libpng1.6 libjpeg-turbo) >>"$log" 2>&1
(cd "$work/src" && dpkg-source -x libpng1.6_*.dsc png && dpkg-source -x libjpeg-turbo_*.dsc jpeg) >>"$log" 2>&1

# zlib: Debian's static MinGW build, copied in so that this folder is the only place the link looks.
cp "/usr/$triple/include/zlib.h" "/usr/$triple/include/zconf.h" "$stage/include/"
cp "/usr/$triple/lib/libz.a" "$stage/lib/"
zlib_version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$stage/include/zlib.h")
cat >"$stage/lib/pkgconfig/zlib.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $zlib_version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF

build() {
    local name=$1
    shift
    cmake -S "$work/src/$name" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCORVALIS_MINGW_PREFIX="$stage" \
        -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib" "$@" >>"$log" 2>&1
    cmake --build "$work/build-$name" >>"$log" 2>&1
    cmake --install "$work/build-$name" >>"$log" 2>&1
}

if ! build png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a" ||
    ! build jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF; then
    tail -n 40 "$log" >&2
    exit 1
fi

# JUCE includes jpeglib.h with JPEG_INTERNALS, which needs the internal header too (Debian's libjpeg-dev
# ships it as well).
cp "$work/src/jpeg/jpegint.h" "$stage/include/"

# windows.h declares `boolean` (rpcndr.h) and libjpeg's Windows jconfig.h then skips its own typedef.
# JUCE includes jpeglib.h inside a namespace, where the name would then be missing: declare it always.
# The type is the same unsigned char, so the library and its users still agree.
jconfig="$stage/include/jconfig.h"
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$jconfig"
grep -q '^typedef unsigned char boolean;$' "$jconfig" && ! grep -q '__RPCNDR_H__' "$jconfig" || {
    echo "build-mingw-codecs: unexpected jconfig.h, cannot declare boolean" >&2
    exit 1
}

# Relocatable pkg-config files, since the folder is moved into place after the build.
for pc in "$stage"/lib/pkgconfig/*.pc; do
    sed -i "s|^prefix=.*|prefix=\${pcfiledir}/../..|; s|$stage|\${prefix}|g" "$pc"
done
rm -rf "$stage/share" "$stage/bin" "$stage/lib/cmake" "$stage/lib/libpng"
(cd "$work/src" && ls ./*.dsc) >"$stage/sources.txt"
touch "$stage/.complete"

mv -T "$stage" "$prefix" 2>/dev/null || [ -f "$prefix/.complete" ]
echo "$prefix"
