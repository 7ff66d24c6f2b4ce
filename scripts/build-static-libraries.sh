#!/usr/bin/env bash
# Builds the static libraries that the shipped files link in, from Debian's own source packages, for one
# target: x86_64-linux-gnu or aarch64-linux-gnu (zlib, libpng, libjpeg-turbo, libFLAC and libebur128, so
# that the Linux plug-ins and the renderer load nothing beyond the C and C++ runtimes and FreeType), or
# x86_64-w64-mingw32 (the Windows module's image codecs: Debian's JUCE uses the system's libpng, libjpeg and
# zlib, and Debian ships MinGW builds of zlib only). Prints the folder that holds them.
#
# The Linux archives are position-independent (they go into shared objects) with every symbol hidden, so
# that a plug-in's copy never meets the host's own libpng or zlib. Debian's -dev packages have static
# archives of most of them, but built for executables only (their objects cannot go into a shared object),
# and none of libebur128.
#
# The result is cached outside the work tree (CORVALIS_CACHE_DIR, default ~/.cache/corvalis) under a key
# made from this script, the toolchain file and the compiler, so a fresh clone reuses it. It is built in
# a scratch folder and moved into place in one step, so an interrupted or concurrent run never leaves a
# half-built cache behind.
set -euo pipefail
cd "$(dirname "$0")/.."

triple=${1:?usage: build-static-libraries.sh x86_64-linux-gnu|aarch64-linux-gnu|x86_64-w64-mingw32}
case "$triple" in
    x86_64-linux-gnu)
        toolchain=""
        compiler=gcc
        ;;
    aarch64-linux-gnu)
        toolchain="$PWD/cmake/toolchains/$triple.cmake"
        compiler=$triple-gcc
        ;;
    x86_64-w64-mingw32)
        toolchain="$PWD/cmake/toolchains/$triple.cmake"
        compiler=$triple-gcc-posix
        ;;
    *)
        echo "build-static-libraries: unknown target '$triple'" >&2
        exit 2
        ;;
esac
cache_root="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}"
key=$( (cat "$0" ${toolchain:+"$toolchain"}; echo "$triple"; "$compiler" --version) | sha256sum | cut -c1-16)
prefix="$cache_root/static-libraries-$triple-$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/.static-libraries-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"
mkdir -p "$stage/include" "$stage/lib/pkgconfig"
log="$work/build.log"
echo "Building the static libraries for $triple into $prefix (log: $log while it runs)" >&2

failed() {
    tail -n 40 "$log" >&2
    exit 1
}

if [ "$triple" = x86_64-w64-mingw32 ]; then
    sources=(libpng1.6 libjpeg-turbo)
else
    sources=(zlib libpng1.6 libjpeg-turbo flac libebur128)
fi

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
apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1 || failed
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only "${sources[@]}") >>"$log" 2>&1 || failed
for source in "${sources[@]}"; do
    (cd "$work/src" && dpkg-source -x "$source"_*.dsc "$source") >>"$log" 2>&1 || failed
done

build() {
    local name=$1
    shift
    local options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage"
        -DCMAKE_INSTALL_LIBDIR="$stage/lib" -DCMAKE_PREFIX_PATH="$stage")
    if [ "$triple" = x86_64-w64-mingw32 ]; then
        options+=(-DCORVALIS_MINGW_PREFIX="$stage")
    else
        # In the flags themselves: older CMake policies in these projects ignore the target properties.
        options+=(-DCMAKE_C_FLAGS="-fPIC -fvisibility=hidden" -DCMAKE_POSITION_INDEPENDENT_CODE=ON
            -DBUILD_SHARED_LIBS=OFF)
    fi
    [ -z "$toolchain" ] || options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    cmake -S "$work/src/$name" -B "$work/build-$name" "${options[@]}" "$@" >>"$log" 2>&1
    cmake --build "$work/build-$name" >>"$log" 2>&1
    cmake --install "$work/build-$name" >>"$log" 2>&1
}

if [ "$triple" = x86_64-w64-mingw32 ]; then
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
else
    # zlib with its own configure script: its CMake build wants a Windows resource that Debian's source
    # leaves out.
    (cd "$work/src/zlib" && CC=$compiler CFLAGS="-O2 -fPIC -fvisibility=hidden" ./configure --static \
        --prefix="$stage" --libdir="$stage/lib" && make -j2 libz.a && make install) >>"$log" 2>&1 || failed
fi

build libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    -DZLIB_INCLUDE_DIR="$stage/include" -DZLIB_LIBRARY="$stage/lib/libz.a" || failed
build libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF || failed
if [ "$triple" != x86_64-w64-mingw32 ]; then
    # FLAC without Ogg: the renderer reads native FLAC files.
    build flac -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF || failed
    build libebur128 -DBUILD_STATIC_LIBS=ON || failed
fi

# JUCE includes jpeglib.h with JPEG_INTERNALS, which needs the internal header too (Debian's libjpeg-dev
# ships it as well).
cp "$work/src/libjpeg-turbo/jpegint.h" "$stage/include/"

if [ "$triple" = x86_64-w64-mingw32 ]; then
    # windows.h declares `boolean` (rpcndr.h) and libjpeg's Windows jconfig.h then skips its own typedef.
    # JUCE includes jpeglib.h inside a namespace, where the name would then be missing: declare it always.
    # The type is the same unsigned char, so the library and its users still agree.
    jconfig="$stage/include/jconfig.h"
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$jconfig"
    grep -q '^typedef unsigned char boolean;$' "$jconfig" && ! grep -q '__RPCNDR_H__' "$jconfig" || {
        echo "build-static-libraries: unexpected jconfig.h, cannot declare boolean" >&2
        exit 1
    }
fi

# Relocatable pkg-config files, since the folder is moved into place after the build.
for pc in "$stage"/lib/pkgconfig/*.pc; do
    sed -i "s|^prefix=.*|prefix=\${pcfiledir}/../..|; s|$stage|\${prefix}|g" "$pc"
done
rm -rf "$stage/share" "$stage/bin" "$stage/lib/cmake" "$stage/lib/libpng"
(cd "$work/src" && ls ./*.dsc) >"$stage/sources.txt"
touch "$stage/.complete"

mv -T "$stage" "$prefix" 2>/dev/null || [ -f "$prefix/.complete" ]
echo "$prefix"
