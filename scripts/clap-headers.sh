#!/usr/bin/env bash
# Prints the folder that holds CLAP's headers (clap/clap.h) and its licence text (LICENSE), which the CLAP
# plug-in is built against and its packages ship. CLAP 1.2.6 comes whole, with its MIT licence, in Debian
# 13's qtractor source package (dpf-source carries a reduced 1.1 copy without the preset-discovery that
# 1.2 has); it is fetched through a private apt configuration with one deb-src entry, which leaves the
# machine's own sources untouched, and nothing is installed. Needs no root.
#
# Kept in CORVALIS_CACHE_DIR (default ~/.cache/corvalis) under a key made from this script; unpacked in a
# scratch folder and moved into place in one step, under a lock.
set -euo pipefail

cache_root="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}"
key=$(sha256sum "$0" | cut -c1-16)
prefix="$cache_root/clap-headers-$key"
mkdir -p "$cache_root"
exec 9>"$cache_root/.clap-headers.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "$cache_root/.clap-headers.XXXXXX")
trap 'rm -rf "$work"' EXIT
log="$work/fetch.log"
echo "Unpacking CLAP's headers from Debian 13's qtractor source into $prefix (log: $log while it runs)" >&2

failed() {
    tail -n 30 "$log" >&2
    exit 1
}

apt_state="$work/apt"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$work/src" "$work/prefix"
echo "deb-src http://deb.debian.org/debian trixie main" >"$apt_state/sources.list"
apt_options=(
    -o "Dir::Etc::SourceList=$apt_state/sources.list" -o "Dir::Etc::SourceParts=$apt_state/none"
    -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1 || failed
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only qtractor) >>"$log" 2>&1 || failed
(cd "$work/src" && dpkg-source -x qtractor_*.dsc qtractor) >>"$log" 2>&1 || failed

# The folder that holds clap/clap.h, wherever the source keeps it, and CLAP's licence beside it.
header=$(find "$work/src/qtractor" -path '*/include/clap/clap.h' | head -n 1)
[ -n "$header" ] || {
    echo "clap-headers.sh: no include/clap/clap.h in qtractor's source" >&2
    exit 1
}
include=$(dirname "$(dirname "$header")")
grep -q 'CLAP_VERSION_MINOR 2' "$include/clap/version.h" || {
    echo "clap-headers.sh: qtractor's CLAP is not 1.2" >&2
    exit 1
}
cp -r "$include/clap" "$work/prefix/"
cp "$(dirname "$include")/LICENSE" "$work/prefix/LICENSE" || failed
touch "$work/prefix/.complete"

rm -rf "$prefix"
mv -T "$work/prefix" "$prefix"
echo "$prefix"
