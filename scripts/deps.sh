#!/bin/sh
# Installs the Debian packages that building, testing and running the program need, when any is
# missing, and fetches once the two genuine Access files that the tests read (not with
# --no-samples, which is all that running the program needs). xdg-utils gives the editor buttons
# their opener when no notepad is on the PATH.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

samples_too=yes
[ "${1:-}" = "--no-samples" ] && samples_too=no

packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
libqt6sql6-odbc unixodbc unixodbc-dev tdsodbc libsqlite3-dev sqlite3 libgtest-dev libgl-dev \
xdg-utils mdbtools-dev mdbtools"

install_missing() {
    missing=""
    for p in $packages; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0

    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        cat >&2 <<EOF
These Debian packages are needed and not installed:
   $missing
Installing them needs root, and this machine has no sudo. Either
  - install them as root, then run your command again as yourself:
        su -c 'sh $root/scripts/deps.sh'
  - or run your command as root;
  - or install sudo and allow your user to use it (as root: apt-get install sudo &&
    adduser $(id -un) sudo; then log out and in again).
EOF
        exit 1
    fi

    echo "Installing the missing Debian packages; the first time this takes a few minutes:"
    echo "   $missing"
    $as_root apt-get update
    # shellcheck disable=SC2086
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
    echo "The Debian packages are installed."
}

# The genuine Access files sit among the examples of two of Debian's packages, which are downloaded
# and unpacked here, never installed (a machine that leaves out documentation files is no
# obstacle). They are kept in .samples/ in this repository: outside the build folders, so that
# deleting a build keeps them, and in no one's home folder, so that a set-up run as root serves a
# user's tests too. The tests never reach the package archive themselves.
samples="$root/.samples"

# A machine whose packages are all there may never have fetched the package lists that a download
# needs: root (or sudo) fetches them once, as installing would. False when that cannot be done.
lists_done=no
lists_refreshed() {
    [ "$lists_done" = no ] || return 1
    lists_done=yes
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -q >/dev/null 2>&1
    elif command -v sudo >/dev/null 2>&1; then
        sudo apt-get update -q >/dev/null 2>&1
    else
        return 1
    fi
}

# fetch_sample <package> <path of the file inside it> <name in .samples/>
fetch_sample() {
    [ -f "$samples/$3" ] && return 0
    mkdir -p "$samples"
    work=$(mktemp -d)
    download() { (cd "$work" && apt-get download -q "$1" >"$work/log" 2>&1); }
    if ! download "$1" && lists_refreshed; then
        download "$1" || true
    fi
    if ! ls "$work/$1"_*.deb >/dev/null 2>&1; then
        cat "$work/log" >&2
        rm -rf "$work"
        cat >&2 <<EOF
Could not download the package $1, which holds the Access file $3 that the tests read. Check that
Debian's package archive can be reached and that the package lists are current (as root:
apt-get update), then run sh scripts/deps.sh again.
EOF
        exit 1
    fi
    dpkg-deb -x "$work/$1"_*.deb "$work/unpacked"
    case "$2" in
    *.gz) gunzip -c "$work/unpacked/$2" >"$samples/$3.part" ;;
    *) cp "$work/unpacked/$2" "$samples/$3.part" ;;
    esac
    # Whole or not at all, so that an interrupted run is not taken for a finished one.
    mv "$samples/$3.part" "$samples/$3"
    rm -rf "$work"
    echo "Fetched the sample Access file .samples/$3 from the package $1."
}

install_missing
if [ "$samples_too" = yes ]; then
    # A Jet 4 file (Access 2000 and later) and a Jet 3 file (Access 97).
    fetch_sample mrtg-contrib usr/share/doc/mrtg-contrib/examples/contrib/monitor/Monitor.mdb Monitor.mdb
    fetch_sample fp-units-db-3.2.2 usr/share/doc/fp-units-db/3.2.2/examples/odbc/testodbc.mdb.gz testodbc.mdb
fi
