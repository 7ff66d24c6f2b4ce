#!/usr/bin/env bash
# Prints the folder under which the build finds what it takes from Debian 12's own packages on every
# release: JUCE 7.0.5 (juce-modules-source and its data) and the Liberation Sans faces the plug-in embeds,
# with their copyright file (fonts-liberation2). On Debian 12, where scripts/install-dependencies.sh
# installs them, that is the system itself ("/"). Elsewhere (Debian 13 ships JUCE 8, which refuses MinGW
# and changes the VST3 identity, and rebuilt faces whose bytes differ) Debian 12's packages are fetched
# through a private apt configuration and unpacked into the user's cache, their paths moved there, so
# every release builds the same framework and embeds the same bytes. Needs no root.
#
# Kept in the user's cache as scripts/cached-unpack.sh keeps what it unpacks.
set -euo pipefail

juce=usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake
faces=usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
copyright=usr/share/doc/fonts-liberation2/copyright
packages=(juce-modules-source juce-modules-source-data fonts-liberation2)

if [ -f "/$juce" ] && [ -f "/$faces" ] && [ -f "/$copyright" ]; then
    echo /
    exit 0
fi

# shellcheck source=scripts/cached-unpack.sh
. "$(dirname "$0")/cached-unpack.sh"
begin_cached_unpack debian12-packages "Debian 12's ${packages[*]}"
mkdir -p "$work/debs"
# Debian 12's keyring is in Debian 13's debian-archive-keyring too.
private_apt "deb http://deb.debian.org/debian bookworm main"
(cd "$work/debs" && apt-get "${apt_options[@]}" -qq download "${packages[@]}") >>"$log" 2>&1 || failed
for deb in "$work/debs"/*.deb; do
    dpkg-deb -x "$deb" "$work/prefix" >>"$log" 2>&1 || failed
done

# JUCE's CMake package names its modules, tools and own files by absolute paths under /usr.
grep -rlZ '"/usr/' "$work/prefix/usr/lib/x86_64-linux-gnu/cmake" |
    xargs -0 sed -i "s|\"/usr/|\"$prefix/usr/|g"
for file in "$juce" "$faces" "$copyright"; do
    [ -f "$work/prefix/$file" ] || {
        echo "debian12-packages.sh: $file is not in Debian 12's packages" >&2
        exit 1
    }
done
finish_cached_unpack
