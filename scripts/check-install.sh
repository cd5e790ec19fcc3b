#!/bin/sh
# Installs the build directory $1 into a temporary prefix, runs the installed programs there on
# a copy of the sample board, and uninstalls them again: what `make install` gives an operator
# must work on its own, without the build tree.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
# The manifest of an install of the operator's own is put back at the end.
[ ! -f "$build/install_manifest.txt" ] || cp "$build/install_manifest.txt" "$work/manifest"

make -C "$here" --no-print-directory install BUILD="$build" PREFIX="$prefix" >/dev/null
echo "Installed:"
(cd "$prefix" && find . -type f | sort)
[ -x "$prefix/bin/lapsekeeper" ]
[ -f "$prefix/share/man/man1/lapsekeeper.1" ]
"$prefix/bin/lapsekeeper" --version

board=$work/board
mkdir -p "$board/NEWS"
cp "$here/examples/board/LKEEP.CFG" "$board/"
[ -x "$prefix/bin/lkusers" ] && [ -f "$prefix/share/man/man1/lkusers.1" ]
"$prefix/bin/lkusers" --import "$here/examples/board/members.csv" "$board/LKUSERS.DAT"
cp "$board/LKUSERS.DAT" "$work/before.dat"
(cd "$board" && "$prefix/bin/lapsekeeper" 2>"$work/screen")
cmp -s "$board/LKUSERS.DAT" "$work/before.dat" && { echo "the installed program changed no record"; exit 1; }
[ -s "$board/NEWS/SUBSLOG.CLR" ] || { echo "the installed program wrote no report"; exit 1; }
echo "The installed program ran on the sample board: $(ls "$board/NEWS" | wc -l) files written"
"$prefix/bin/lkusers" "$board/LKUSERS.DAT"

make -C "$here" --no-print-directory uninstall BUILD="$build" >/dev/null
left=$(find "$prefix" -type f)
[ -z "$left" ] || { echo "make uninstall left: $left"; exit 1; }
echo "make uninstall removed every installed file"
[ ! -f "$work/manifest" ] || cp "$work/manifest" "$build/install_manifest.txt"
