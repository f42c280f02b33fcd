#!/bin/sh
# Installs the Debian packages that building, testing and running the program need, when any is
# missing. xdg-utils gives the editor buttons their opener when no notepad is on the PATH.
set -eu

packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite \
libqt6sql6-odbc unixodbc unixodbc-dev tdsodbc libsqlite3-dev sqlite3 libgtest-dev libgl-dev \
xdg-utils mdbtools-dev mdbtools"

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    here=$(cd "$(dirname "$0")" && pwd)
    cat >&2 <<EOF
These Debian packages are needed and not installed:
   $missing
Installing them needs root, and this machine has no sudo. Either
  - install them as root, then run your command again as yourself:
        su -c 'sh $here/deps.sh'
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
