#!/bin/sh
# SPDX-License-Identifier: MIT
# The nightly job on boards whose names are in small letters and whose member file is a link to
# the data elsewhere, one part of it a run of this script:
#   nights     the copies from before and after each night, through the link, the list of the
#              notices each night wrote, old nights removed, what is mailed, a stop
#   refusals   a copy that cannot be made: 73, and nothing run
#   company    two jobs at once, and two nights in one second
#   signals    SIGINT and SIGTERM to the job's whole process group in the middle of a run, and
#              SIGTERM to the job alone, as a systemd stop sends it
#   undo       --undo of a night, and its refusals
#
# Usage: nightly_test.sh WRAPPER LAPSEKEEPER LKUSERS LKNIGHTLY PART
set -u
wrapper=$1
program=$2
lkusers=$3
helper=$4
part=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $part: $*"; failures=$((failures + 1)); }

settings='10
20 30
7
33 36 37
255 250 100 99 90
news
SUBSLOG
TRUE
Renew now to keep your access.
Your access has been lowered.
'
# A board in $work/$1/board of the members in the CSV on standard input: lkeep.cfg, the output
# directory news/, and lkusers.dat a link to ../data/members.dat. Sets $board and $data.
make_board() {
  mkdir -p "$work/$1/board/news" "$work/$1/data"
  printf '%s' "$settings" > "$work/$1/board/lkeep.cfg"
  cat > "$work/$1/members.csv"
  "$lkusers" --import "$work/$1/members.csv" "$work/$1/data/members.dat" || exit 1
  ln -s ../data/members.dat "$work/$1/board/lkusers.dat"
  board=$work/$1/board
  data=$work/$1/data/members.dat
}

nightly() {  # the job's arguments; its status in $status, its output in $work/out and $work/err
  status=0
  sh "$wrapper" "$@" > "$work/out" 2> "$work/err" || status=$?
}
export LAPSEKEEPER="$program" LKNIGHTLY="$helper"

# One member granted, one warned (record 2, with notices 2.CLR and 2.BBS), none lapsed: a night
# that the default --max-lapses lets run.
quiet_board() {
  make_board "$1" <<'EOF'
name,level,end
Ann,20,
Ben,50,+3
Cy,50,+40
EOF
}

# date, always in the same second, for the name of a night's directory.
mkdir "$work/same-second"
cat > "$work/same-second/date" <<'STUB'
#!/bin/sh
case ${1:-} in +%Y-%m-%d-%H%M%S) echo 2026-12-24-030000 ;; *) exec /bin/date "$@" ;; esac
STUB
chmod +x "$work/same-second/date"
same_second() { PATH="$work/same-second:$PATH" "$@"; }

nights() {
  quiet_board good
  cp "$data" "$work/original.dat"
  mkdir -p "$board/backups/1999-01-01-030000" "$board/backups/2000-01-01-030000"
  touch -d '40 days ago' "$board/backups/1999-01-01-030000"
  touch -d '10 days ago' "$board/backups/2000-01-01-030000"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "first night: status $status: $(cat "$work/err")"
  cp "$data" "$work/first-after.dat"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "second night: status $status: $(cat "$work/err")"
  if [ -s "$work/out" ] || [ -s "$work/err" ]; then
    fail "a good night printed: $(cat "$work/out" "$work/err")"
  fi
  [ -L "$board/lkusers.dat" ] || fail "the member file is no longer a link"
  [ -d "$board/backups/2000-01-01-030000" ] || fail "a night 10 days old was removed"
  [ -e "$board/backups/1999-01-01-030000" ] && fail "a night 40 days old was kept"
  set -- "$board"/backups/*
  [ $# -eq 3 ] || fail "two nights kept $(($# - 1)) copy directories"
  first=$2
  second=$3
  cmp -s "$first/LKUSERS.DAT.before" "$work/original.dat" ||
    fail "the first copy before is not the member file the link led to"
  cmp -s "$first/LKUSERS.DAT.after" "$work/first-after.dat" || fail "the first copy after is not the result"
  cmp -s "$first/LKUSERS.DAT.after" "$work/original.dat" && fail "the run changed nothing"
  cmp -s "$second/LKUSERS.DAT.after" "$data" || fail "the second copy after is not the result"
  [ -e "$first/SUBSLOG.CLR.before" ] && fail "a report was copied from before the first run"
  cmp -s "$second/SUBSLOG.CLR.before" "$first/SUBSLOG.CLR.after" ||
    fail "the second night's report before is not the first night's after"
  cmp -s "$second/SUBSLOG.CLR.after" "$board/news/SUBSLOG.CLR" || fail "no copy of the report after the second run"
  # Ben is warned each night: both nights list his two notices with their sums.
  for night in "$first" "$second"; do
    (cd "$board" && sha256sum news/2.BBS news/2.CLR) | cmp -s - "$night/notices" ||
      fail "the notices of $night: $(cat "$night/notices")"
  done
  [ "$(grep -c 'Lapsekeeper Version' "$board/lapsekeeper.log")" -eq 2 ] ||
    fail "the log does not hold both screens"
  [ "$(stat -c %a "$first")" = 700 ] || fail "the copies are open to others: $(stat -c %a "$first")"
  [ "$(stat -c %a "$board/news/2.CLR")" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
    fail "a notice did not get the job's umask: $(stat -c %a "$board/news/2.CLR")"

  # A good night with something to say: the part-record line is mailed, the completed one is not.
  printf 'partial' >> "$data"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "a night with a part-record: status $status"
  grep -q '^lapsekeeper: .*part-record of 7 bytes' "$work/err" ||
    fail "the part-record line was not mailed: $(cat "$work/err")"
  grep -q 'completed' "$work/err" && fail "the completed line was mailed"

  # A stop (no settings) exits with its status, says why, runs nothing and keeps no copies.
  rm "$board/lkeep.cfg"
  cp "$data" "$work/before-stop.dat"
  set -- "$board"/backups/*
  nights=$#
  nightly "$board"
  [ "$status" -eq 2 ] || fail "night without settings: status $status"
  grep -q 'status 2' "$work/err" || fail "night without settings: not explained: $(cat "$work/err")"
  grep -q 'LKEEP.CFG not found!' "$board/lapsekeeper.log" || fail "the stop is not in the log"
  cmp -s "$data" "$work/before-stop.dat" || fail "the stop changed the member file"
  set -- "$board"/backups/*
  [ $# -eq "$nights" ] || fail "the stop kept a directory of copies"
}

refusals() {
  quiet_board refusals
  nightly "$board"
  [ "$status" -eq 0 ] || fail "the night before: status $status: $(cat "$work/err")"
  mkdir "$work/full"
  cat > "$work/full/cp" <<'STUB'
#!/bin/sh
# cp, failing for the copy named in $FAIL_COPY.
for last; do :; done
case $last in *"$FAIL_COPY") echo "cp: error writing '$last': No space left on device" >&2; exit 1 ;; esac
exec /bin/cp "$@"
STUB
  chmod +x "$work/full/cp"
  for case in "LKUSERS.DAT.before:the member file" "SUBSLOG.CLR.before:the run report"; do
    copy=${case%%:*}
    what=${case#*:}
    cp "$data" "$work/before-refusal.dat"
    cp "$board/news/SUBSLOG.CLR" "$work/report-before-refusal"
    status=0
    PATH="$work/full:$PATH" FAIL_COPY=$copy sh "$wrapper" "$board" > "$work/out" 2> "$work/err" ||
      status=$?
    [ "$status" -eq 73 ] || fail "no copy $copy: status $status"
    grep -q "cannot copy $what .*nothing was run" "$work/err" ||
      fail "no copy $copy: not explained: $(cat "$work/err")"
    cmp -s "$data" "$work/before-refusal.dat" || fail "no copy $copy, yet the member file changed"
    cmp -s "$board/news/SUBSLOG.CLR" "$work/report-before-refusal" ||
      fail "no copy $copy, yet the report changed"
  done
}

company() {
  # The second job, started while the first runs, stops at once with 75 and touches nothing;
  # the first completes with its own copies.
  cat > "$work/slow" <<'STUB'
#!/bin/sh
# The program, its run started a second late.
case " $* " in *" --paths "*) ;; *) sleep 1 ;; esac
exec "$REAL_LAPSEKEEPER" "$@"
STUB
  chmod +x "$work/slow"
  quiet_board company
  REAL_LAPSEKEEPER=$program LAPSEKEEPER=$work/slow sh "$wrapper" "$board" > "$work/out1" 2>&1 &
  first=$!
  tries=0
  until [ -n "$(ls "$board/backups" 2>/dev/null)" ] || [ "$tries" -ge 100 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  nightly "$board"
  [ "$status" -eq 75 ] || fail "the second job at once: status $status"
  grep -q 'another lapsekeeper-nightly is at work' "$work/err" ||
    fail "the second job at once: not explained: $(cat "$work/err")"
  status=0
  wait "$first" || status=$?
  [ "$status" -eq 0 ] || fail "the first job at once: status $status: $(cat "$work/out1")"
  set -- "$board"/backups/*
  [ $# -eq 1 ] || fail "two jobs at once made $# directories of copies"
  grep -q 'completed: 3 records' "$1/screen.txt" || fail "the first job's screen: $(cat "$1/screen.txt")"

  # Two nights in one second each get a directory of their own.
  rm -r "$board/backups"
  for night in 1 2; do
    status=0
    same_second sh "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "night $night in the same second: status $status: $(cat "$work/err")"
  done
  for night in 2026-12-24-030000 2026-12-24-030000.2; do
    [ "$(grep -c 'completed' "$board/backups/$night/screen.txt" 2>/dev/null)" = 1 ] ||
      fail "the night $night has no screen of its own"
  done
}

signals() {
  # Every member lapses, so that the run writes notices from its start to its end.
  make_board signals <<EOF
$(echo name,level,end; i=0; while [ $i -lt 5000 ]; do echo "M$i,50,-1"; i=$((i + 1)); done)
EOF
  cp "$data" "$work/signals.dat"
  for case in INT:group TERM:group TERM:job; do
    signal=${case%:*}
    cp "$work/signals.dat" "$data"
    rm -rf "$board/backups" "$board/news/"* "$board/lapsekeeper.log"
    # As a service manager starts it: in a process group of its own, no signal ignored.
    MAX_LAPSES='' setsid env --default-signal=INT,QUIT sh "$wrapper" "$board" \
      > "$work/out" 2> "$work/err" &
    job=$!
    tries=0
    until [ -n "$(ls "$board/news")" ] || [ "$tries" -ge 200 ]; do
      sleep 0.02
      tries=$((tries + 1))
    done
    case $case in *:group) kill -s "$signal" -- "-$job" ;; *:job) kill -s "$signal" "$job" ;; esac
    status=0
    wait "$job" || status=$?
    set -- "$board"/backups/*
    night=$1
    case $signal in INT) expected=255 ;; TERM) expected=143 ;; esac
    [ "$status" -eq "$expected" ] || fail "SIG$signal to the ${case#*:}: status $status: $(cat "$work/err")"
    cmp -s "$night/LKUSERS.DAT.before" "$work/signals.dat" || fail "SIG$signal to the ${case#*:}: no whole copy before"
    cmp -s "$night/LKUSERS.DAT.after" "$data" || fail "SIG$signal to the ${case#*:}: no copy after"
    cmp -s "$night/LKUSERS.DAT.after" "$work/signals.dat" && fail "SIG$signal to the ${case#*:}: the run changed nothing"
    [ -s "$night/notices" ] || fail "SIG$signal to the ${case#*:}: no list of the notices written"
    grep -q "status $expected" "$work/err" || fail "SIG$signal to the ${case#*:}: not explained: $(cat "$work/err")"
    if ! grep -q '^--- ' "$board/lapsekeeper.log" ||
       ! grep -q "status $expected" "$board/lapsekeeper.log"; then
      fail "SIG$signal to the ${case#*:}: the log lacks the night: $(cat "$board/lapsekeeper.log")"
    fi
  done
}

undo() {
  quiet_board undo
  printf 'the board\047s own\r\n' > "$board/news/5.CLR"
  nightly "$board"
  cp "$data" "$work/undo-first.dat"
  cp "$board/news/SUBSLOG.CLR" "$work/undo-first-report"
  status=0
  same_second sh "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  night=$board/backups/2026-12-24-030000
  [ "$status" -eq 0 ] || fail "the night to undo: status $status: $(cat "$work/err")"

  # Refused: the member file changed since that night, and a directory of no night.
  printf 'changed' | dd of="$data" bs=1 seek=200 conv=notrunc 2>/dev/null
  cp "$data" "$work/undo-changed.dat"
  nightly --undo "$night"
  [ "$status" -eq 65 ] || fail "undo of a changed member file: status $status"
  grep -q 'has changed since that night.*nothing was put back' "$work/err" ||
    fail "undo of a changed member file: not explained: $(cat "$work/err")"
  cmp -s "$data" "$work/undo-changed.dat" || fail "undo of a changed member file changed it"
  [ -f "$board/news/2.CLR" ] || fail "undo of a changed member file removed a notice"
  cp "$night/LKUSERS.DAT.after" "$data"
  nightly --undo "$work"
  [ "$status" -eq 66 ] || fail "undo of a directory of no night: status $status"

  # Put back: the member file through its link, the report as it was before that night, the
  # notices that night wrote removed; a notice changed since, or one it did not write, kept.
  echo 'read by the member' >> "$board/news/2.BBS"
  nightly --undo "$night"
  [ "$status" -eq 0 ] || fail "undo: status $status: $(cat "$work/err")"
  [ -L "$board/lkusers.dat" ] || fail "undo replaced the link"
  cmp -s "$data" "$work/undo-first.dat" || fail "undo did not put the member file back"
  cmp -s "$board/news/SUBSLOG.CLR" "$work/undo-first-report" || fail "undo did not put the report back"
  [ -e "$board/news/2.CLR" ] && fail "undo kept a notice that night wrote"
  [ -f "$board/news/2.BBS" ] || fail "undo removed a notice changed since"
  grep -q 'kept .*news/2.BBS' "$work/err" || fail "undo did not say it kept 2.BBS: $(cat "$work/err")"
  [ -f "$board/news/5.CLR" ] || fail "undo removed a notice that night did not write"

  # A night put back once is not put back again.
  nightly --undo "$night"
  [ "$status" -eq 65 ] || fail "a second undo of the same night: status $status"
  grep -q 'put back already' "$work/err" || fail "a second undo: not explained: $(cat "$work/err")"
}

case $part in
  nights | refusals | company | signals | undo) "$part" ;;
  *) echo "nightly_test.sh: no part '$part'" >&2; exit 64 ;;
esac
[ "$failures" -eq 0 ]
