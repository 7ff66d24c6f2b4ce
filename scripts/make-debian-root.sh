#!/usr/bin/env bash
# Makes, or reuses, a minimal Debian system in a folder, for the tests that install the packages as a user
# of that release would: `debootstrap --variant=minbase` from Debian's archive for SUITE (bookworm, trixie)
# and ARCH (amd64, or arm64 through qemu-user: debootstrap --foreign, then its second stage run under qemu),
# with its package lists fetched. Needs root (and, for another architecture, qemu-user-static, whose
# interpreter it registers with the kernel if it is not yet).
#
# Kept in the user's cache folder (CORVALIS_CACHE_DIR, default ~/.cache/corvalis, under roots/) and made
# again when missing or older than a week, as the archive moves on; made in a scratch folder and moved into
# place, under a lock, so concurrent runs wait for one another. The tests work on copies and never change
# it. Prints the root's path.
set -euo pipefail

suite=${1:?usage: make-debian-root.sh SUITE ARCH}
arch=${2:?usage: make-debian-root.sh SUITE ARCH}
mirror=http://deb.debian.org/debian
roots="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}/roots"
root="$roots/$suite-$arch"

mkdir -p "$roots"
exec 9>"$roots/.$suite-$arch.lock"
flock 9

# Another architecture's programs run through qemu once the kernel has its interpreter registered (again
# after every boot); held open from the start ("fix binary"), nothing of qemu's needs to be in the root.
# The kernel is given qemu's own binfmt.d line directly: binfmt-support's database need not hold the
# format (its import is a package trigger that not every install runs).
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
    interpreter=qemu-$(case "$arch" in arm64) echo aarch64 ;; *) echo "$arch" ;; esac)
    binfmt=/proc/sys/fs/binfmt_misc
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
    if [ ! -e "$binfmt/$interpreter" ]; then
        format=/usr/lib/binfmt.d/$interpreter.conf
        [ -f "$format" ] || {
            echo "make-debian-root.sh: no $format (is qemu-user-static installed?)" >&2
            exit 1
        }
        # Another run may register it at the same moment, which the kernel refuses as a duplicate.
        grep -v '^#' "$format" >"$binfmt/register" 2>/dev/null || [ -e "$binfmt/$interpreter" ]
    fi
    head -n 1 "$binfmt/$interpreter" | grep -qx enabled || echo 1 >"$binfmt/$interpreter"
fi

if [ -f "$root/.complete" ] && [ -z "$(find "$root/.complete" -mtime +6)" ]; then
    echo "$root"
    exit 0
fi

work=$(mktemp -d "$roots/.$suite-$arch.XXXXXX")
trap 'rm -rf "$work"' EXIT
log="$work/make.log"
echo "Making a minimal Debian $suite ($arch) in $root (log: $log while it runs)" >&2

failed() {
    tail -n 30 "$log" >&2
    exit 1
}

if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    debootstrap --variant=minbase --arch="$arch" "$suite" "$work/root" "$mirror" >>"$log" 2>&1 || failed
else
    debootstrap --variant=minbase --foreign --arch="$arch" "$suite" "$work/root" "$mirror" >>"$log" 2>&1 ||
        failed
    chroot "$work/root" /debootstrap/debootstrap --second-stage >>"$log" 2>&1 || failed
fi

cp /etc/resolv.conf "$work/root/etc/resolv.conf"
chroot "$work/root" apt-get update >>"$log" 2>&1 || failed
touch "$work/root/.complete"

rm -rf "$root"
mv -T "$work/root" "$root"
echo "$root"
