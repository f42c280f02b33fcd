#!/bin/sh
# Installs what is missing, builds the program into build/ and starts it.
# Without QEL_PREFIX set, the program runs on a sample environment in build/sample: drive K:
# holds a small Morlaine I database, and no registry settings are present. K:\Morlaine2 holds a
# small Morlaine II pair, used when build/sample/registry.reg points "Database" at it.
set -eu
cd "$(dirname "$0")/.."

sh scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build build --target qel

if [ -z "${QEL_PREFIX:-}" ]; then
    QEL_PREFIX="$PWD/build/sample"
    export QEL_PREFIX
    if [ ! -e "$QEL_PREFIX/dosdevices/k:" ]; then
        mkdir -p "$QEL_PREFIX/dosdevices" "$QEL_PREFIX/drive-k" "$QEL_PREFIX/drive-c/temp"
        sqlite3 "$QEL_PREFIX/drive-k/Morlaine.mdb" < sql/morlaine1.sql
        ln -s ../drive-k "$QEL_PREFIX/dosdevices/k:"
        ln -s ../drive-c "$QEL_PREFIX/dosdevices/c:"
    fi
    # A Morlaine II pair beside it, for a registry "Database" value of "K:\\Morlaine2\\".
    if [ ! -e "$QEL_PREFIX/drive-k/Morlaine2/MorlTran.mdb" ]; then
        two="$QEL_PREFIX/drive-k/Morlaine2"
        mkdir -p "$two"
        rm -f "$two/MorlMain.mdb" "$two/MorlTran.new"
        sqlite3 "$two/MorlMain.mdb" < sql/morlaine2-main.sql
        sqlite3 "$two/MorlTran.new" < sql/morlaine2-tran.sql
        mv "$two/MorlTran.new" "$two/MorlTran.mdb"
    fi
fi
exec ./build/qel "$@"
