#!/bin/sh
# Installs what is missing, builds the program into build/ and starts it.
# With QEL_PREFIX unset it starts on a sample office laid out in build/sample/<edition>: its
# drive K: holds the register QEL.mdb with sample events and Morlaine's data. QEL_SAMPLE picks
# the edition: morlaine1 (the default) or morlaine2. Each part of a sample is made only when it is
# missing; delete build/sample to start the samples afresh.
set -eu
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<EOF
QEL administration is a desktop program: it needs a graphical session, and neither DISPLAY nor
WAYLAND_DISPLAY is set. Run this command in a terminal of your desktop session (or over ssh -X).
The test suite needs no desktop: sh scripts/test.sh
EOF
    exit 1
fi

sample="${QEL_SAMPLE:-morlaine1}"
case "$sample" in
morlaine1 | morlaine2) ;;
*)
    echo "QEL_SAMPLE must be morlaine1 or morlaine2, not \"$sample\"." >&2
    exit 1
    ;;
esac

sh scripts/deps.sh --no-samples
echo "Building the program into build/ (about a minute the first time, seconds afterwards)."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF >/dev/null
cmake --build build --target qel

if [ -e build/QEL.mdb ]; then
    cat >&2 <<EOF
Note: there is a register build/QEL.mdb beside the program (earlier builds made one there), so the
program uses it and not the one on drive K:. If it holds entries, move it out of build/ to a
safe place (see "Where the register lives" in README.md); if not, delete it.
EOF
fi

# Runs the SQL scripts into a new SQLite file, unless the file is there already.
make_database() {
    target=$1
    shift
    [ -e "$target" ] && return 0
    rm -f "$target.new"
    if ! cat "$@" | sqlite3 -bail "$target.new"; then
        rm -f "$target.new"
        echo "Could not make $target from $*." >&2
        exit 1
    fi
    mv "$target.new" "$target"
}

if [ -z "${QEL_PREFIX:-}" ]; then
    QEL_PREFIX="$PWD/build/sample/$sample"
    export QEL_PREFIX
    k="$QEL_PREFIX/drive-k"
    c="$QEL_PREFIX/drive-c"
    mkdir -p "$QEL_PREFIX/dosdevices" "$k" "$c/temp" "$c/Returns" "$c/program files/qelmora interface"
    [ -e "$QEL_PREFIX/dosdevices/k:" ] || ln -s ../drive-k "$QEL_PREFIX/dosdevices/k:"
    [ -e "$QEL_PREFIX/dosdevices/c:" ] || ln -s ../drive-c "$QEL_PREFIX/dosdevices/c:"
    # The submission program's settings file, naming the returns folder as an office's would.
    settings="$c/program files/qelmora interface/settings.ini"
    [ -e "$settings" ] || printf 'ReturnsPath=C:\\Returns\\\r\n' >"$settings"
    make_database "$k/QEL.mdb" sql/qel-register.sql sql/sample-register.sql
    if [ "$sample" = morlaine1 ]; then
        # Morlaine I: one file, Morlaine.mdb, on K:, and no registry settings.
        make_database "$k/Morlaine.mdb" sql/morlaine1.sql
    else
        # Morlaine II: MorlMain.mdb and MorlTran.mdb in the folder the registry names.
        mkdir -p "$k/Morlaine2"
        make_database "$k/Morlaine2/MorlMain.mdb" sql/morlaine2-main.sql
        make_database "$k/Morlaine2/MorlTran.mdb" sql/morlaine2-tran.sql
        [ -e "$QEL_PREFIX/registry.reg" ] || printf '%s\r\n' \
            'Windows Registry Editor Version 5.00' '' \
            '[HKEY_LOCAL_MACHINE\Software\Brunmoor\Morlaine]' \
            '"Database"="K:\\Morlaine2\\"' >"$QEL_PREFIX/registry.reg"
    fi
    echo "Starting on the sample office $QEL_PREFIX (drive K: is $k)."
else
    echo "Starting with QEL_PREFIX=$QEL_PREFIX."
fi
exec ./build/qel "$@"
