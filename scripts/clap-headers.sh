#!/usr/bin/env bash
# Prints the folder that holds CLAP's headers (clap/clap.h) and its licence text (LICENSE), which the CLAP
# plug-in is built against and its packages ship. CLAP 1.2.6 comes whole, with its MIT licence, in Debian
# 13's qtractor source package (dpf-source carries a reduced 1.1 copy without the preset-discovery that
# 1.2 has); it is fetched through a private apt configuration with one deb-src entry, which leaves the
# machine's own sources untouched, and nothing is installed. Needs no root.
#
# Kept in the user's cache as scripts/cached-unpack.sh keeps what it unpacks.
set -euo pipefail

# shellcheck source=scripts/cached-unpack.sh
. "$(dirname "$0")/cached-unpack.sh"
begin_cached_unpack clap-headers "CLAP's headers from Debian 13's qtractor source"
mkdir -p "$work/src"
private_apt "deb-src http://deb.debian.org/debian trixie main"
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
finish_cached_unpack
