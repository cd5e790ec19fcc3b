#!/bin/sh
# The nightly wrapper on a one-member board whose names are in small letters: two good nights
# keep dated copies of the member file and the report from before and after each run, log both
# screens and print nothing; a night without settings exits with the stop's status, explains
# itself on standard error and changes no record; a night whose copies cannot be made runs
# nothing.
set -u
wrapper=$1
program=$2
settings=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

board=$work/board
mkdir -p "$board/news"
cp "$settings" "$board/lkeep.cfg"
# One member at the free level with no end date, so that a run grants and rewrites the record.
{ printf '\005Alice'; head -c 108 /dev/zero; printf '\024\000'; head -c 199 /dev/zero; } \
  > "$board/lkusers.dat"
cp "$board/lkusers.dat" "$work/original.dat"

nightly() {  # runs the wrapper; its status in $status, its output in $work/out and $work/err
  status=0
  LAPSEKEEPER=$program REPORT='NEWS\SUBSLOG.CLR' sh "$wrapper" "$board" \
    > "$work/out" 2> "$work/err" || status=$?
}

nightly
[ "$status" -eq 0 ] || fail "first night: status $status: $(cat "$work/err")"
nightly
[ "$status" -eq 0 ] || fail "second night: status $status: $(cat "$work/err")"
[ -s "$work/out" ] || [ -s "$work/err" ] && fail "a good night printed: $(cat "$work/out" "$work/err")"

set -- "$board"/backups/*
[ $# -eq 2 ] || fail "two nights kept $# copy directories"
first=$1
second=$2
cmp -s "$first/LKUSERS.DAT.before" "$work/original.dat" || fail "first copy before is not the original"
cmp -s "$first/LKUSERS.DAT.after" "$board/lkusers.dat" || fail "first copy after is not the result"
cmp -s "$first/LKUSERS.DAT.after" "$work/original.dat" && fail "the run changed nothing"
[ -e "$first/SUBSLOG.CLR.before" ] && fail "a report was copied from before the first run"
[ -s "$first/SUBSLOG.CLR.after" ] || fail "no copy of the report after the first run"
cmp -s "$second/SUBSLOG.CLR.before" "$first/SUBSLOG.CLR.after" ||
  fail "the second night's report before is not the first night's after"
[ "$(grep -c 'Lapsekeeper Version' "$board/lapsekeeper.log")" -eq 2 ] ||
  fail "the log does not hold both screens"

rm "$board/lkeep.cfg"
cp "$board/lkusers.dat" "$work/before-stop.dat"
nightly
[ "$status" -eq 2 ] || fail "night without settings: status $status"
grep -q 'status 2' "$work/err" || fail "night without settings: not explained: $(cat "$work/err")"
grep -q 'LKEEP.CFG not found!' "$board/lapsekeeper.log" || fail "the stop is not in the log"
cmp -s "$board/lkusers.dat" "$work/before-stop.dat" || fail "the stop changed the member file"

cp "$settings" "$board/lkeep.cfg"
rm -r "$board/backups" "$board/news/"*
status=0
BACKUPS=lkusers.dat/backups LAPSEKEEPER=$program sh "$wrapper" "$board" 2> "$work/err" ||
  status=$?
[ "$status" -eq 1 ] || fail "no room for the copies: status $status"
[ -z "$(ls "$board/news")" ] || fail "no room for the copies, yet the program ran"

[ "$failures" -eq 0 ]
