#!/usr/bin/env bash
# Prints the folder under which the build finds what it takes from Debian 12's own packages on every
# release: JUCE 7.0.5 (juce-modules-source and its data) and the Liberation Sans faces the plug-in embeds,
# with their copyright file (fonts-liberation2). On Debian 12, where scripts/install-dependencies.sh
# installs them, that is the system itself ("/"). Elsewhere (Debian 13 ships JUCE 8, which refuses MinGW
# and changes the VST3 identity, and rebuilt faces whose bytes differ) Debian 12's packages are fetched
# through a private apt configuration and unpacked into the user's cache, their paths moved there, so
# every release builds the same framework and embeds the same bytes. Needs no root.
#
# Kept in CORVALIS_CACHE_DIR (default ~/.cache/corvalis) under a key made from this script; unpacked in a
# scratch folder and moved into place in one step, under a lock.
set -euo pipefail

juce=usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake
faces=usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
copyright=usr/share/doc/fonts-liberation2/copyright
packages=(juce-modules-source juce-modules-source-data fonts-liberation2)

if [ -f "/$juce" ] && [ -f "/$faces" ] && [ -f "/$copyright" ]; then
    echo /
    exit 0
fi

cache_root="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}"
key=$(sha256sum "$0" | cut -c1-16)
prefix="$cache_root/debian12-packages-$key"
mkdir -p "$cache_root"
exec 9>"$cache_root/.debian12-packages.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache_root/.debian12-packages.XXXXXX")
trap 'rm -rf "$work"' EXIT
log="$work/fetch.log"
echo "Unpacking Debian 12's ${packages[*]} into $prefix (log: $log while it runs)" >&2

failed() {
    tail -n 30 "$log" >&2
    exit 1
}

apt_state="$work/apt"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$work/debs" "$work/prefix"
touch "$apt_state/status"
echo "deb http://deb.debian.org/debian bookworm main" >"$apt_state/sources.list"
# Debian 12's keyring is in Debian 13's debian-archive-keyring too.
apt_options=(
    -o "Dir::Etc::SourceList=$apt_state/sources.list" -o "Dir::Etc::SourceParts=$apt_state/none"
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
    -o "Dir::State::Status=$apt_state/status" -o "APT::Architecture=amd64"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1 || failed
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
touch "$work/prefix/.complete"

rm -rf "$prefix"
mv -T "$work/prefix" "$prefix"
echo "$prefix"
