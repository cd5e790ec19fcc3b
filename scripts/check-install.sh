#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the build directory $1 into a temporary prefix, runs the installed programs there on
# a board made from the installed examples, the nightly job among them, and uninstalls them
# again: what `make install` gives an operator must work on its own, without the build tree, and
# an uninstall must leave nothing behind, no directory it made either.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
prefix=$work/prefix
# A directory that was there before the install, as /usr/local/bin is, stays after the uninstall.
mkdir -p "$prefix/bin"
# The lists of an install of the operator's own are set aside, so that this install neither adds
# to them nor has its uninstall remove them, and put back at the end.
lists="install_manifest.txt install_dirs.txt"
for file in $lists; do
  [ ! -f "$build/$file" ] || mv "$build/$file" "$work/$file"
done
restore() {
  for file in $lists; do
    rm -f "$build/$file"
    [ ! -f "$work/$file" ] || mv "$work/$file" "$build/$file"
  done
  rm -rf "$work"
}
trap restore EXIT

make -C "$here" --no-print-directory install BUILD="$build" PREFIX="$prefix" >/dev/null
echo "Installed:"
(cd "$prefix" && find . -type f | sort)
[ -x "$prefix/bin/lapsekeeper" ] && [ -x "$prefix/bin/lapsekeeper-nightly" ]
[ ! -e "$prefix/libexec/lapsekeeper" ]
for page in lapsekeeper lkusers lapsekeeper-nightly; do
  gzip -t "$prefix/share/man/man1/$page.1.gz"
done
"$prefix/bin/lapsekeeper" --version
# The units and the examples name the nightly job where this install put it.
grep -q "^ExecStart=$prefix/bin/lapsekeeper-nightly %f$" "$prefix/lib/systemd/system/lapsekeeper-nightly@.service"
grep -q " $prefix/bin/lapsekeeper-nightly /srv/bbs$" "$prefix/share/doc/lapsekeeper/examples/lapsekeeper-nightly.cron"
# The units as systemd reads them, their manual pages found, and their confinement rated "OK" or
# better (an exposure of 3.0 at most), where systemd's analyzer is at hand.
units=$prefix/lib/systemd/system
if command -v systemd-analyze >/dev/null 2>&1; then
  MANPATH=$prefix/share/man systemd-analyze verify "$units/lapsekeeper-nightly@.service" \
    "$units/lapsekeeper-nightly@.timer"
  rating=$(systemd-analyze security --offline=true --threshold=30 "$units/lapsekeeper-nightly@.service") ||
    { echo "$rating"; exit 1; }
  echo "$rating" | tail -n 1
else
  echo "systemd-analyze is missing: the units were not checked"
fi

# The board of the first night, made from the installed examples as first-night.txt says.
examples=$prefix/share/doc/lapsekeeper/examples
for file in LKEEP.CFG members.csv first-night.txt; do
  [ -s "$examples/$file" ] || { echo "the install put no $file in $examples"; exit 1; }
done
board=$work/board
mkdir -p "$board/NEWS"
cp "$examples/LKEEP.CFG" "$board/"
"$prefix/bin/lkusers" --import "$examples/members.csv" "$board/LKUSERS.DAT"
cp "$board/LKUSERS.DAT" "$work/before.dat"
(cd "$board" && "$prefix/bin/lapsekeeper" 2>"$work/screen")
cmp -s "$board/LKUSERS.DAT" "$work/before.dat" && { echo "the installed program changed no record"; exit 1; }
[ -s "$board/NEWS/SUBSLOG.CLR" ] || { echo "the installed program wrote no report"; exit 1; }
echo "The installed program ran on the sample board: $(find "$board/NEWS" -type f | wc -l) files written"
"$prefix/bin/lkusers" "$board/LKUSERS.DAT"

# The installed nightly job finds the installed program beside it, with no PATH to it.
cp "$work/before.dat" "$board/LKUSERS.DAT"
MAX_LAPSES='' PATH=/usr/bin:/bin "$prefix/bin/lapsekeeper-nightly" "$board"
[ -f "$board/lapsekeeper.log" ] && [ -n "$(ls "$board/backups")" ]
echo "The installed nightly job ran on the sample board"

make -C "$here" --no-print-directory uninstall BUILD="$build" >/dev/null
left=$(cd "$prefix" && find . ! -name . | sort)
[ "$left" = ./bin ] || { echo "make uninstall left, besides bin: $left"; exit 1; }
echo "make uninstall removed every installed file and every directory the install made"
