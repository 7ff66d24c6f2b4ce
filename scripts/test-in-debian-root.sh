#!/usr/bin/env bash
# Runs the README's two commands (scripts/setup.sh, then scripts/test.sh) as a new contributor would, from a
# fresh clone of this checkout's HEAD, inside a fresh minimal Debian system of the given release (a copy of
# the cached root that scripts/make-debian-root.sh makes), as its root user. So anyone can check the other
# release before pushing:
#
#     scripts/test-in-debian-root.sh trixie            # both commands in Debian 13
#     scripts/test-in-debian-root.sh trixie --setup    # the set-up alone
#
# The system starts with nothing but debootstrap's minimal base and git: every package, the static
# libraries, Debian 12's JUCE and the package tests' own minimal systems come as on a fresh machine, unless
# --share-caches lends it this user's caches (~/.cache/corvalis and ccache's), as a used machine has them.
# --keep leaves the system in place afterwards (its path is printed). Needs root; prints each command's
# time.
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${1:?usage: test-in-debian-root.sh SUITE [--setup] [--share-caches] [--keep]}
shift
commands=("scripts/setup.sh" "scripts/test.sh")
share_caches=false keep=false
for option in "$@"; do
    case "$option" in
        --setup) commands=("scripts/setup.sh") ;;
        --share-caches) share_caches=true ;;
        --keep) keep=true ;;
        *)
            echo "test-in-debian-root.sh: unknown option '$option'" >&2
            exit 2
            ;;
    esac
done
[ "$(id -u)" -eq 0 ] || {
    echo "test-in-debian-root.sh: needs root (chroot, mounts)" >&2
    exit 2
}

cached_root=$(scripts/make-debian-root.sh "$suite" amd64)
work=$(mktemp -d "${TMPDIR:-/var/tmp}/corvalis-$suite.XXXXXX")
root="$work/root"
cleanup() {
    if $keep; then
        echo "The system is kept in $root" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap cleanup EXIT
cp -a "$cached_root" "$root"
clone=/root/corvalis
git clone -q --no-hardlinks "$PWD" "$root$clone"
echo "Testing $(git rev-parse --short HEAD) in a fresh Debian $suite ($root)" >&2

# The system's own mounts live in a mount namespace of their own, so they go when the run ends, whatever
# way it ends.
caches=()
if $share_caches; then
    caches=("${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}" "$(ccache --get-config cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")")
fi
status=0
unshare --mount --propagation private bash -euo pipefail -s "$root" "$clone" "${#caches[@]}" "${caches[@]}" \
    "${commands[@]}" <<'INSIDE' || status=$?
root=$1 clone=$2 count=$3
shift 3
caches=("${@:1:$count}")
shift "$count"
# The system's root a mount point of its own, as a real system's is: the tests make mount namespaces of
# their own, whose set-up changes the propagation of /.
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
if [ "$count" -gt 0 ]; then
    mkdir -p "$root/root/.cache/corvalis" "$root/root/.cache/ccache"
    mount --bind "${caches[0]}" "$root/root/.cache/corvalis"
    mount --bind "${caches[1]}" "$root/root/.cache/ccache"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
inside() {
    chroot "$root" env -i HOME=/root USER=root LOGNAME=root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM="${TERM:-dumb}" bash -c "$1"
}
# What a contributor has before the README's first command: git, which cloned it.
DEBIAN_FRONTEND=noninteractive inside "apt-get install -y -qq --no-install-recommends git ca-certificates >/dev/null"
for command in "$@"; do
    start=$(date +%s)
    result=0
    inside "cd $clone && $command" || result=$?
    echo "$command: exit $result after $(( ($(date +%s) - start) / 60 )) min $(( ($(date +%s) - start) % 60 )) s" >&2
    [ "$result" -eq 0 ] || exit "$result"
done
INSIDE
exit "$status"
