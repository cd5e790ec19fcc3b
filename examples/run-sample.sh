#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the program on a copy of the sample board and shows what it wrote. The sample itself
# stays as it is: the copy lives in the build tree.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
board="$build/sample-board"

rm -rf "$board"
mkdir -p "$board/NEWS"
cp "$here/board/LKEEP.CFG" "$board/"
# The members' end dates are days from today, so that a run on any day grants, lapses and warns.
"$build/lkusers" --import "$here/board/members.csv" "$board/LKUSERS.DAT"
echo "The sample board's members before the run:"
"$build/lkusers" "$board/LKUSERS.DAT"
echo

status=0
(cd "$board" && "$build/lapsekeeper") || status=$?
echo
echo "lapsekeeper ended with exit status $status in $board"
echo
echo "Files written:"
(cd "$board" && ls -l NEWS)
echo
echo "The members after the run:"
"$build/lkusers" "$board/LKUSERS.DAT"
# The report and notices are CP437 with ANSI colours: shown here translated to the terminal's
# UTF-8, the report's three leading control characters left out.
show() {
  echo
  echo "=== $1"
  tr -d '\003\020\014' < "$1" | iconv -f CP437 -t UTF-8
  printf '\033[0m\n'
}
for file in "$board"/NEWS/*; do
  [ -f "$file" ] && show "$file"
done
exit "$status"
