# Sourced by the scripts that unpack something from Debian's archive into the user's cache: the folder
# "<name>-<key>" in CORVALIS_CACHE_DIR (default ~/.cache/corvalis), the key made from the calling script and
# this file, filled in a scratch folder under a lock and moved into place in one step; and apt through a
# private configuration of one sources line, which leaves the machine's own sources untouched and needs no
# root.

# Takes the lock for NAME and, when its folder is complete, prints it and ends the calling script. Else sets
# prefix (the folder's place), work (the scratch folder, removed on exit; work/prefix is filled), log, and
# failed (shows the log's end and exits).
begin_cached_unpack() {
    local name=$1 what=$2 cache_root="${CORVALIS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvalis}"
    prefix="$cache_root/$name-$(cat "$0" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-16)"
    mkdir -p "$cache_root"
    exec 9>"$cache_root/.$name.lock"
    flock 9
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
    work=$(mktemp -d "$cache_root/.$name.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/prefix"
    log="$work/fetch.log"
    echo "Unpacking $what into $prefix (log: $log while it runs)" >&2
}

failed() {
    tail -n 30 "$log" >&2
    exit 1
}

# apt-get with the private configuration whose one sources line is given, its lists fetched.
private_apt() {
    local state="$work/apt"
    mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
    touch "$state/status"
    echo "$1" >"$state/sources.list"
    apt_options=(
        -o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/none"
        -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
        -o "Dir::State::Status=$state/status" -o "APT::Architecture=amd64"
        -o "APT::Sandbox::User=$(id -un)"
    )
    apt-get "${apt_options[@]}" -qq update >>"$log" 2>&1 || failed
}

# Marks the scratch folder complete and moves it into place; prints the folder.
finish_cached_unpack() {
    touch "$work/prefix/.complete"
    rm -rf "$prefix"
    mv -T "$work/prefix" "$prefix"
    echo "$prefix"
}
