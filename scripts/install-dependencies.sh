#!/usr/bin/env bash
# Installs from Debian's archive what Corvalis needs, on Debian 12 (bookworm) or 13 (trixie), by each
# release's package names. With no argument: what building, packaging and rendering the Linux plug-ins
# need. Each argument adds a set: "windows" what the Windows cross build and its packages need, "arm64"
# what the aarch64 cross build and its tests under qemu need (adding arm64 to dpkg's architectures),
# "test" what only the tests use. Idempotent: when everything is present it only checks.
set -euo pipefail

# shellcheck source=/dev/null
. /etc/os-release
case "${VERSION_CODENAME:-}" in
    bookworm | trixie) release=$VERSION_CODENAME ;;
    *)
        echo "install-dependencies.sh: this is ${PRETTY_NAME:-an unknown system}; Debian 12 (bookworm) or 13" \
            "(trixie) expected" >&2
        exit 2
        ;;
esac

# dpkg-dev and file let CPack compute the Debian package's dependencies; dpkg-dev also unpacks the source
# packages of the libraries that the build links in (scripts/build-static-libraries.sh).
# JUCE's window code includes the X11 extensions' headers (it loads the libraries at run time).
packages=(
    cmake ninja-build ccache pkg-config g++ gzip dpkg-dev file lv2-dev libfreetype-dev
    libx11-dev libxrandr-dev libxinerama-dev libxext-dev libxrender-dev libxcursor-dev
)
# JUCE 7.0.5 and the embedded faces are Debian 12's on every release (scripts/debian12-packages.sh): there,
# its packages; on Debian 13 a copy of them in the user's cache, with what JUCE's build tool needs to run.
case "$release" in
    bookworm) packages+=(juce-modules-source fonts-liberation2) ;;
    trixie) packages+=(libpng16-16t64 libjpeg62-turbo) ;;
esac

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

for set in "$@"; do
    case "$set" in
        windows)
            # MinGW-w64 cross compilers, MinGW zlib (the codecs themselves are built by
            # scripts/build-static-libraries.sh), and NSIS for the installer.
            packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev nsis)
            ;;
        arm64)
            dpkg --print-foreign-architectures | grep -qx arm64 || "${as_root[@]}" dpkg --add-architecture arm64
            packages+=(
                g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static
                libfreetype-dev:arm64 libx11-dev:arm64 libgtest-dev:arm64 lv2-dev:arm64
                # What the programs load under qemu: the multiarch C++ runtime (see the toolchain file).
                libstdc++6:arm64
            )
            ;;
        test)
            packages+=(
                libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool lintian lilv-utils
                # LV2 hosts as users have them: lilv itself, Debian's command-line file processor,
                # Audacity, and jalv on a JACK server with the dummy driver (and JACK's library for the
                # test's own client, which records while the server freewheels).
                liblilv-dev lv2file audacity jalv jackd2 libjack-jackd2-dev
                # The live microphone: a PipeWire daemon, WirePlumber and a session bus of the test's own,
                # with PipeWire's command-line clients (pw-cli, pw-play, pw-record, pw-link).
                pipewire wireplumber pipewire-bin dbus
                # A CLAP host as users have it: Qtractor, whose plug-in scanner runs headless.
                qtractor
                # Minimal Debian systems for the package tests (debootstrap; another architecture's run
                # under qemu-user, whose interpreter scripts/make-debian-root.sh registers with the kernel).
                debootstrap
                # The peer plug-ins of the benchmark and the stress tests.
                calf-plugins lsp-plugins-lv2 zam-plugins
                # The sanitizer builds and the fuzzer (clang's runtimes, libFuzzer, and llvm-symbolizer: the
                # leak suppressions match function names, which unsymbolized reports lack), a real DAW for
                # the end-to-end tests (Ardour, run headless through its Lua session tool), and Wine for the
                # Windows module's.
                clang llvm ardour wine wine64
            )
            case "$release" in
                bookworm) packages+=(libclang-rt-14-dev) ;;
                # jack_lsp, jack_metro and jack_rec left jackd2 for a package of their own.
                trixie) packages+=(libclang-rt-19-dev jack-example-tools) ;;
            esac
            ;;
        *)
            echo "install-dependencies.sh: unknown set '$set' (windows, arm64 or test)" >&2
            exit 2
            ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing for Debian $VERSION_ID ($release): ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
