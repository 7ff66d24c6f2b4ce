#!/usr/bin/env bash
# make-golden-session.sh <Corvalis.lv2 built by 1.0.2> <output folder> settings <project state block>
# make-golden-session.sh <Corvalis.lv2 built by 1.0.2> <output folder> effect-automation
# Makes a golden Ardour session of the LV2 that 1.0.2 shipped (JUCE's LV2 wrapper), saved by that LV2:
# - settings: a stereo track with Corvalis on it, its state restored from the given block (memory slots and
#   all) through a user preset (tests/daw/sessions/lv2-1.0.2, from
#   tests/engine/projects/everything-set.corvalis-state);
# - effect-automation: a bus with a quiet tone into Corvalis, whose Effect (a property in 1.0.2's LV2) is
#   automated from 0 dB to +20 dB at 1.5 s (tests/daw/sessions/lv2-1.0.2-effect-automation).
# Both were made with the bundle built at d26a1c8 (in a worktree of that commit, configured with
# -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_COPY_PLUGINS=OFF, target Corvalis_LV2); later builds cannot remake
# them.
set -euo pipefail
bundle=$(realpath "$1") output=$(realpath -m "$2") kind=$3
here=$(dirname "$(realpath "$0")")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

mkdir -p "$home/.lv2"
cp -r "$bundle" "$home/.lv2/Corvalis.lv2"
libraries=$(dirname "$(find /usr/lib/ardour7 -name ardour-vst3-scanner | head -1)")
ardourLua() {
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
        LD_LIBRARY_PATH="$libraries" ardour7-lua "$@"
}

case "$kind" in
settings)
    # The block under the key 1.0.2's LV2 restores from, in JUCE's base64 form (its own alphabet, the bits
    # taken from the least significant end, the byte count in front).
    state=$(python3 - "$(realpath "$4")" <<'PY'
import sys
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
data = open(sys.argv[1], "rb").read()
bits = int.from_bytes(data, "little")
print(f"{len(data)}." + "".join(table[(bits >> (6 * i)) & 63] for i in range((len(data) * 8 + 5) // 6)))
PY
)
    mkdir -p "$home/.lv2/golden.lv2"
    cat > "$home/.lv2/golden.lv2/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<urn:hollowbeam:corvalis:preset:golden> a pset:Preset ; lv2:appliesTo <urn:hollowbeam:corvalis> ;
    rdfs:label "Golden" ; state:state [ <urn:hollowbeam:corvalis:StateString> "$state" ] .
TTL
    ardourLua "$here/GoldenSession.lua" "$home/session" golden-lv2 Golden
    ;;
effect-automation)
    # The step's two points 384 samples apart, ending at 1.5 s: Ardour merges points closer than about 64.
    ardourLua "$here/GoldenAutomation.lua" "$home/session" golden-lv2-effect-automation 71616 72000
    ;;
*)
    echo "make-golden-session.sh: the kind is settings or effect-automation" >&2
    exit 2
    ;;
esac

# What Ardour remakes on its own (peaks, analysis, backups, the instant undo history) stays out.
rm -rf "$output"
mkdir -p "$(dirname "$output")"
cp -r "$home/session" "$output"
rm -rf "$output/peaks" "$output/analysis" "$output/dead" "$output/export" "$output/"*.bak "$output/"*.history \
    "$output/"*.pending "$output/instant.xml"
find "$output" -type d -empty -delete
