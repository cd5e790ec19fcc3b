#!/bin/sh
# SPDX-License-Identifier: MIT
# The nightly job on boards whose names are in small letters and whose member file is a link to
# the data elsewhere, one part of it a run of this script:
#   nights     the copies from before and after each night, through the link, the list of the
#              notices each night wrote, old nights of the job's own removed, what is mailed, a
#              stop, the copies synced before the run starts
#   refusals   a copy or a backups directory that cannot be used: 73, and nothing run
#   company    two jobs at once, and two nights in one second
#   signals    SIGINT and SIGTERM to the job's whole process group in the middle of a run, and
#              SIGTERM to the job alone, as a systemd stop sends it
#   undo       --undo of a night after the board has moved on, --dry-run, and its refusals
#   finish     a night killed in its run, pages of it lost, then the board's changes and the
#              next night's job
#   attacks    links planted where the job writes, a notice name with line feeds, a linked
#              log, and root on another user's board
#   events     the night's events in the log, mailed, or nowhere
#   guard      the default limit of lapses on a small board, and the refusal's way through
#
# Usage: nightly_test.sh JOB LAPSEKEEPER LKUSERS PART, with LAPSEKEEPER_LIBFAKETIME naming
# libfaketime
set -u
wrapper=$1
program=$2
lkusers=$3
part=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $part: $*"; failures=$((failures + 1)); }

# What another user runs is a copy in a directory open to all: the clone, and so the build, may
# sit under a home directory that other users cannot enter. The test's directory, made 0700, is
# opened for it.
bin=$work/bin
mkdir "$bin"
chmod 755 "$work" "$bin"
install -m 755 "$wrapper" "$program" "$lkusers" "$bin" || exit 1
copied_wrapper=$bin/${wrapper##*/}
copied_program=$bin/${program##*/}

# `"$work/at" WHEN COMMAND...` runs the command with its clock at WHEN from its start on, through
# libfaketime. The library keeps state in /dev/shm under the id of the first process it is loaded
# into, and the state that a killed process left under the same id can keep a program from
# starting: the script removes any under its own id, then becomes timeout with no time limit,
# which waits for the command and ends as a program does, so that the library removes what it
# made (under a shell such as the job's it stays behind).
libfaketime=${LAPSEKEEPER_LIBFAKETIME:-}
if [ ! -f "$libfaketime" ]; then
  echo "nightly_test.sh: no libfaketime at '$libfaketime': install the libfaketime package" >&2
  exit 1
fi
cat > "$work/at" <<STUB
#!/bin/sh
when=\$1
shift
rm -f "/dev/shm/faketime_shm_\$\$" "/dev/shm/sem.faketime_sem_\$\$"
export LD_PRELOAD='$libfaketime' FAKETIME="@\$when"
exec timeout --foreground 0 "\$@"
STUB
chmod +x "$work/at"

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
  "$wrapper" "$@" > "$work/out" 2> "$work/err" || status=$?
}
export LAPSEKEEPER="$program"

# One member granted, one warned (record 2, with notices 2.CLR and 2.BBS), none lapsed: a night
# that the default --max-lapses lets run.
quiet_board() {
  make_board "$1" <<'EOF2'
name,level,end
Ann,20,
Ben,50,+3
Cy,50,+40
EOF2
}

# The nights of the board's backups, oldest first.
nights_of() { find "$board/backups" -mindepth 1 -maxdepth 1 -type d -name '2*' | LC_ALL=C sort; }
newest_night() { nights_of | tail -n 1; }

# The list of the notices a night wrote, a field a line (the names hold no line feed here).
written_list() { tr '\0' '\n' < "$1/notices"; }

# A night of the job's own made by hand, started on the date $2.
fake_night() {  # directory, date
  mkdir -p "$1"
  printf 'lapsekeeper-nightly night\nstarted=%s 03:00:00\n' "$2" > "$1/night"
  printf 'status=0\n' > "$1/ended"
}

# Writes the 16-bit level $3 into record $2 (from 0) of the member file $1.
set_level() {
  printf '%b' "$(printf '\\0%03o\\0%03o' $(($3 % 256)) $(($3 / 256)))" |
    dd of="$1" bs=1 seek=$(($2 * 315 + 114)) conv=notrunc 2>/dev/null
}
# Writes the text $3 at byte 200 of record $2 of the member file $1: a field the run never changes.
set_other() {
  printf '%s' "$3" | dd of="$1" bs=1 seek=$(($2 * 315 + 200)) conv=notrunc 2>/dev/null
}
# Appends a member named $2 to the member file $1.
add_member() {
  printf 'name,level,end\n%s,50,+100\n' "$2" > "$work/added.csv"
  rm -f "$work/added.dat"
  "$lkusers" --import "$work/added.csv" "$work/added.dat" || exit 1
  cat "$work/added.dat" >> "$1"
}

nights() {
  quiet_board good
  cp "$data" "$work/original.dat"
  # The job's own old nights, eight of them 40 days old and more, and a directory of the same
  # form that is not the job's.
  for day in 01 02 03 04 05 06 07 08; do
    fake_night "$board/backups/1999-01-$day-030000" "$(date -d "$((50 - ${day#0})) days ago" +%F)"
  done
  mkdir -p "$board/backups/2000-01-01-030000"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "first night: status $status: $(cat "$work/err")"
  first=$(newest_night)
  cp "$data" "$work/first-after.dat"
  # The night's records, the run's ending among them, and its paths as the settings name them.
  grep -qx 'status=0' "$first/ran" || fail "the first night has no record of its run's ending"
  grep -qx 'status=0' "$first/ended" || fail "the first night has no record that it ended"
  grep -q '^board=' "$first/paths" && fail "the first night's paths name its board"
  grep -qx 'member_file=lkusers.dat' "$first/paths" || fail "the first night's paths: $(cat "$first/paths")"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "second night: status $status: $(cat "$work/err")"
  second=$(newest_night)
  if [ -s "$work/out" ] || [ -s "$work/err" ]; then
    fail "a good night printed: $(cat "$work/out" "$work/err")"
  fi
  [ -L "$board/lkusers.dat" ] || fail "the member file is no longer a link"
  # Ten nights of the job's: the newest seven kept whatever their age, the rest removed; the
  # directory that is not the job's kept.
  [ -d "$board/backups/2000-01-01-030000" ] || fail "a directory not the job's was removed"
  for day in 01 02 03; do
    [ -e "$board/backups/1999-01-$day-030000" ] && fail "an old night 1999-01-$day was kept"
  done
  for day in 04 05 06 07 08; do
    [ -d "$board/backups/1999-01-$day-030000" ] || fail "night 1999-01-$day, among the newest seven, was removed"
  done
  cmp -s "$first/LKUSERS.DAT.before" "$work/original.dat" ||
    fail "the first copy before is not the member file the link led to"
  cmp -s "$first/LKUSERS.DAT.after" "$work/first-after.dat" || fail "the first copy after is not the result"
  cmp -s "$first/LKUSERS.DAT.after" "$work/original.dat" && fail "the run changed nothing"
  cmp -s "$second/LKUSERS.DAT.after" "$data" || fail "the second copy after is not the result"
  [ -e "$first/SUBSLOG.CLR.before" ] && fail "a report was copied from before the first run"
  cmp -s "$second/SUBSLOG.CLR.before" "$first/SUBSLOG.CLR.after" ||
    fail "the second night's report before is not the first night's after"
  cmp -s "$second/SUBSLOG.CLR.after" "$board/news/SUBSLOG.CLR" || fail "no copy of the report after the second run"
  # Ben is warned each night: both nights list his two notices, with the inode each has now,
  # and the second night keeps a copy of each it wrote over.
  for night in "$first" "$second"; do
    for notice in 2.BBS 2.CLR; do
      written_list "$night" | grep -qx "$notice" || fail "$night does not list $notice"
      written_list "$night" | grep -qx "$(stat -c %i "$board/news/$notice")" ||
        fail "$night does not hold what $notice is"
    done
  done
  cmp -s "$second/notices.before/2.CLR" "$board/news/2.CLR" ||
    fail "the second night kept no copy of the notice it overwrote"
  [ "$(grep -c 'Lapsekeeper Version' "$board/lapsekeeper.log")" -eq 2 ] ||
    fail "the log does not hold both screens"
  [ "$(stat -c %a "$first")" = 700 ] || fail "the copies are open to others: $(stat -c %a "$first")"
  [ "$(stat -c %a "$board/news/2.CLR")" = "$(printf '%o' $((0666 & ~$(umask))))" ] ||
    fail "a notice did not get the job's umask: $(stat -c %a "$board/news/2.CLR")"

  # The copies are on disk before the run starts: a sync of their file system comes between the
  # last copy made and the run's start.
  strace -f -qq -s 256 -e trace=execve,syncfs,fsync,openat -o "$work/trace" "$wrapper" "$board" \
    > /dev/null 2>&1 || fail "the night under strace failed"
  run_line=$(grep -n 'execve("[^"]*", \["[^"]*lapsekeeper", "--max-lapses"' "$work/trace" | cut -d: -f1)
  copy_line=$(grep -n 'LKUSERS.DAT.before", O_WRONLY|O_CREAT|O_EXCL' "$work/trace" | cut -d: -f1)
  sync_line=$(awk -v from="${copy_line:-0}" 'NR > from && /syncfs\(/ { print NR; exit }' "$work/trace")
  if [ -z "$run_line" ] || [ -z "$copy_line" ] || [ -z "$sync_line" ] || [ "$sync_line" -gt "$run_line" ]; then
    fail "no sync of the copies before the run (copy at ${copy_line:-none}, sync at ${sync_line:-none}, run at ${run_line:-none})"
  fi

  # A good night with something to say: the part-record line is mailed, the completed one is not.
  printf 'partial' >> "$data"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "a night with a part-record: status $status"
  grep -q '^lapsekeeper: .*part-record of 7 bytes' "$work/err" ||
    fail "the part-record line was not mailed: $(cat "$work/err")"
  grep -q 'completed' "$work/err" && fail "the completed line was mailed"

  # A stop (no settings) exits with its status, says why, runs nothing, keeps no copies and
  # removes no night.
  mv "$board/lkeep.cfg" "$work/lkeep.cfg"
  cp "$data" "$work/before-stop.dat"
  count=$(nights_of | wc -l)
  nightly "$board"
  [ "$status" -eq 2 ] || fail "night without settings: status $status"
  grep -q 'status 2' "$work/err" || fail "night without settings: not explained: $(cat "$work/err")"
  grep -q '^lapsekeeper: a run would end so: stopped: error 2 .* the settings file LKEEP.CFG' \
    "$work/err" ||
    fail "night without settings: the program's line was not mailed: $(cat "$work/err")"
  grep -q 'LKEEP.CFG not found!' "$board/lapsekeeper.log" || fail "the stop is not in the log"
  cmp -s "$data" "$work/before-stop.dat" || fail "the stop changed the member file"
  [ "$(nights_of | wc -l)" -eq "$count" ] || fail "the stop kept a directory of copies"

  # A night refused by its limit, with the clock years ahead, removes no night either.
  mv "$work/lkeep.cfg" "$board/lkeep.cfg"
  count=$(nights_of | wc -l)
  MAX_LAPSES=0 "$work/at" '2031-06-01 03:00:00' "$wrapper" "$board" > /dev/null 2>&1
  [ "$(nights_of | wc -l)" -eq $((count + 1)) ] || fail "a refused night removed nights"
}

refusals() {
  quiet_board refusals
  nightly "$board"
  [ "$status" -eq 0 ] || fail "the night before: status $status: $(cat "$work/err")"
  # A run report that cannot be read (a FIFO in its place), a backups directory that is a link,
  # a file or outside the board: 73, the job's own words, nothing run.
  mkdir "$work/elsewhere"
  for case in fifo link file outside; do
    cp "$data" "$work/before-refusal.dat"
    count=$(find "$board/backups" -mindepth 1 -maxdepth 1 | wc -l)
    backups=backups
    case $case in
      fifo) mv "$board/news/SUBSLOG.CLR" "$work/report"; mkfifo "$board/news/SUBSLOG.CLR" ;;
      link) ln -s "$work/elsewhere" "$board/linked"; backups=linked ;;
      file) : > "$board/plain"; backups=plain ;;
      outside) backups=$work/elsewhere ;;
    esac
    status=0
    BACKUPS=$backups "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
    [ "$status" -eq 73 ] || fail "$case: status $status: $(cat "$work/err")"
    grep -q '^lapsekeeper-nightly: .*nothing was run' "$work/err" ||
      fail "$case: not explained: $(cat "$work/err")"
    cmp -s "$data" "$work/before-refusal.dat" || fail "$case: yet the member file changed"
    [ "$(find "$board/backups" -mindepth 1 -maxdepth 1 | wc -l)" -eq "$count" ] || fail "$case: a night's directory was kept"
    [ -z "$(ls "$work/elsewhere")" ] || fail "$case: the job wrote through the linked backups"
    case $case in fifo) rm "$board/news/SUBSLOG.CLR"; mv "$work/report" "$board/news/SUBSLOG.CLR" ;; esac
  done

  # A backups directory left by a run as root, for a job run as the board's user.
  if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
    chmod 755 "$work"
    chown -R nobody "$work/refusals"
    chown root "$board/backups"
    chmod 755 "$board/backups"
    status=0
    LAPSEKEEPER=$copied_program \
      setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$copied_wrapper" "$board" \
      > "$work/out" 2> "$work/err" || status=$?
    [ "$status" -eq 73 ] || fail "a backups directory of root's: status $status: $(cat "$work/err")"
    grep -q "^lapsekeeper-nightly: cannot use the directory for the copies, backups: Permission denied (it belongs to user root and group root, mode rwxr-xr-x, and the job runs as nobody; give it and what it holds to the board's user: chown -R nobody:[a-z]* $board/backups); nothing was run" "$work/err" ||
      fail "a backups directory of root's: not explained: $(cat "$work/err")"
  fi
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
  REAL_LAPSEKEEPER=$program LAPSEKEEPER=$work/slow "$wrapper" "$board" > "$work/out1" 2>&1 &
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

  # The job killed once its run has printed "completed", before it recorded the ending (the run
  # goes on and completes): the next job takes that night's copies from after and never runs it
  # again.
  rm -r "$board/backups"
  cat > "$work/lingering" <<'STUB'
#!/bin/sh
# The program, and its process a while longer once the run has ended.
"$REAL_LAPSEKEEPER" "$@"
status=$?
case " $* " in *" --paths "*) ;; *) sleep 2 ;; esac
exit $status
STUB
  chmod +x "$work/lingering"
  REAL_LAPSEKEEPER=$program LAPSEKEEPER=$work/lingering "$wrapper" "$board" > /dev/null 2>&1 &
  job=$!
  tries=0
  until grep -q 'completed: ' "$board"/backups/*/screen.txt 2>/dev/null || [ "$tries" -ge 200 ]; do
    sleep 0.02
    tries=$((tries + 1))
  done
  kill -KILL "$job"
  wait "$job" 2>/dev/null
  night=$(newest_night)
  [ -e "$night/ran" ] || [ -e "$night/ended" ] && fail "the killed job recorded the run's ending"
  sleep 2.5
  cp "$data" "$work/after-killed.dat"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "the job after the killed one: status $status: $(cat "$work/err")"
  grep -q "took the copies from after the run of backups/${night##*/}, which ended with status 0" "$work/err" ||
    fail "the job after the killed one did not take the copies from after: $(cat "$work/err")"
  grep -q 'finished the night' "$work/err" && fail "the night whose run completed was run again"
  [ -e "$night/ended" ] || fail "the killed job's night has no record that it ended"
  cmp -s "$night/LKUSERS.DAT.after" "$work/after-killed.dat" || fail "the copy from after is not the run's"

  # Two nights in one second (the job's clock stopped) each get a directory of their own.
  rm -r "$board/backups"
  printf '#!/bin/sh\nexec "%s" "2026-12-24 03:00:00" "%s" "$@"\n' "$work/at" "$wrapper" > "$work/frozen"
  chmod +x "$work/frozen"
  for night in 1 2; do
    status=0
    "$work/frozen" "$board" > "$work/out" 2> "$work/err" || status=$?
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
    MAX_LAPSES='' setsid env --default-signal=INT,QUIT "$wrapper" "$board" \
      > "$work/out" 2> "$work/err" &
    job=$!
    tries=0
    # Until the first record is written back: a notice or the report alone can come before it.
    until ! cmp -s "$data" "$work/signals.dat" || [ "$tries" -ge 200 ]; do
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

# Ann is granted, Ben warned (2.CLR and 2.BBS), Cy and Dee lapse (3.* and 4.*).
undo_board() {
  make_board "$1" <<'EOF2'
name,level,end
Ann,20,
Ben,50,+3
Cy,50,-1
Dee,50,-1
EOF2
}

undo() {
  undo_board undo
  printf 'the board\047s own\r\n' > "$board/news/5.CLR"
  printf 'an earlier night\047s\r\n' > "$board/news/2.CLR"
  printf 'the board\047s welcome\r\n' > "$board/news/SUBSLOG.CLR"
  cp "$board/news/2.CLR" "$work/2.CLR-before"
  cp "$data" "$work/undo-before.dat"
  nightly "$board"
  [ "$status" -eq 0 ] || fail "the night to undo: status $status: $(cat "$work/err")"
  night=$(newest_night)

  # The board moves on: another field of Cy's (lapsed) changed, Dee's level raised, a member
  # added, and Ben's .BBS notice read and changed.
  set_other "$data" 2 'logged on'
  set_level "$data" 3 99
  add_member "$data" Eve
  echo 'read by the member' >> "$board/news/2.BBS"
  # What undo leaves: the copy from before with those changes of the board's.
  cp "$work/undo-before.dat" "$work/undo-expected.dat"
  set_other "$work/undo-expected.dat" 2 'logged on'
  set_level "$work/undo-expected.dat" 3 99
  cat "$work/added.dat" >> "$work/undo-expected.dat"

  # A dry run lists and writes nothing.
  cp "$data" "$work/undo-now.dat"
  nightly --undo --dry-run "$night"
  [ "$status" -eq 0 ] || fail "undo --dry-run: status $status: $(cat "$work/err")"
  grep -q 'would put back record 3 (Cy): its security level 50, now ' "$work/out" ||
    fail "undo --dry-run does not list Cy's level: $(cat "$work/out")"
  grep -q '^lapsekeeper-nightly: would keep record 4 (Dee): its security level is 99 now' "$work/err" ||
    fail "undo --dry-run does not say what it would keep: $(cat "$work/err")"
  cmp -s "$data" "$work/undo-now.dat" || fail "undo --dry-run changed the member file"
  [ -f "$board/news/3.CLR" ] || fail "undo --dry-run removed a notice"
  [ -e "$night/undone" ] && fail "undo --dry-run marked the night undone"

  # While a run holds the member file (stopped in its middle): 75, nothing changed.
  make_board busy <<EOF2
$(echo name,level,end; i=0; while [ $i -lt 3000 ]; do echo "M$i,50,-1"; i=$((i + 1)); done)
EOF2
  busy_board=$board
  board=$work/undo/board
  data=$work/undo/data/members.dat
  rm -f "$board/lkusers.dat"
  ln -s ../../busy/data/members.dat "$board/lkusers.dat"
  (cd "$busy_board" && exec "$program" --quiet) &
  run=$!
  tries=0
  until [ -n "$(ls "$busy_board/news")" ] || [ "$tries" -ge 200 ]; do sleep 0.01; tries=$((tries + 1)); done
  kill -STOP "$run"
  cp "$work/busy/data/members.dat" "$work/busy-now.dat"
  nightly --undo "$night"
  [ "$status" -eq 75 ] || fail "undo while a run holds the member file: status $status: $(cat "$work/err")"
  grep -q 'in use by a run' "$work/err" || fail "undo while a run: not explained: $(cat "$work/err")"
  cmp -s "$work/busy/data/members.dat" "$work/busy-now.dat" || fail "undo while a run changed the file"
  [ -f "$board/news/3.CLR" ] || fail "undo while a run removed a notice"
  kill -CONT "$run"
  wait "$run"
  rm -f "$board/lkusers.dat"
  ln -s ../data/members.dat "$board/lkusers.dat"

  # While another holds the board directory, as a run does whose member file was replaced by a
  # rename (its lock on the old file no more keeps anyone out): 75, nothing changed.
  cp "$data" "$work/undo-now.dat"
  (exec 8< "$board" && flock 8 && exec sleep 60) &
  holder=$!
  tries=0
  while flock -n "$board" true && [ "$tries" -lt 200 ]; do sleep 0.01; tries=$((tries + 1)); done
  nightly --undo "$night"
  [ "$status" -eq 75 ] || fail "undo while the board directory is locked: status $status: $(cat "$work/err")"
  grep -q 'board directory .* is in use' "$work/err" || fail "undo while the board is locked: not explained: $(cat "$work/err")"
  cmp -s "$data" "$work/undo-now.dat" || fail "undo while the board is locked changed the member file"
  [ -f "$board/news/3.CLR" ] || fail "undo while the board is locked removed a notice"
  kill "$holder"
  wait "$holder" 2>/dev/null

  # Put back field by field: the board's changes and the added member kept, Dee's raised
  # level named; the report and the overwritten notice back as they were, the notices the
  # night made removed, one changed since kept.
  nightly --undo "$night"
  [ "$status" -eq 0 ] || fail "undo: status $status: $(cat "$work/err")"
  [ -L "$board/lkusers.dat" ] || fail "undo replaced the link"
  cmp -s "$data" "$work/undo-expected.dat" || fail "undo did not give the night back field by field"
  grep -q 'kept record 4 (Dee): its security level is 99 now' "$work/err" ||
    fail "undo did not name the field it kept: $(cat "$work/err")"
  printf 'the board\047s welcome\r\n' | cmp -s - "$board/news/SUBSLOG.CLR" || fail "undo did not put the report back"
  cmp -s "$board/news/2.CLR" "$work/2.CLR-before" || fail "undo did not put the overwritten notice back"
  for notice in 3.CLR 3.BBS 4.CLR 4.BBS; do
    [ -e "$board/news/$notice" ] && fail "undo kept the notice $notice that night made"
  done
  [ -f "$board/news/2.BBS" ] || fail "undo removed a notice changed since"
  grep -q 'kept .*news/2.BBS' "$work/err" || fail "undo did not say it kept 2.BBS: $(cat "$work/err")"
  [ -f "$board/news/5.CLR" ] || fail "undo removed a notice that night did not write"

  # The list of the nights says when it was undone, as a table and as JSON.
  nightly --list "$board"
  [ "$status" -eq 0 ] || fail "--list: status $status: $(cat "$work/err")"
  head -n 1 "$work/out" | grep -q '^night  *date  *ending  *records  *granted  *lapsed  *warned  *copies  *undone$' ||
    fail "--list has no header: $(cat "$work/out")"
  grep -q "^${night##*/}  *[0-9-]*  *completed  *4  *1  *2  *1  *[0-9]* [KM]*i*B  *[0-9-]* [0-9:]*$" "$work/out" ||
    fail "--list does not show the undone night: $(cat "$work/out")"
  nightly --list --json "$board"
  grep -q "{\"night\": \"${night##*/}\", \"date\": \"[0-9-]*\", \"ending\": \"completed\", \"status\": 0, \"records\": 4, \"granted\": 1, \"lapsed\": 2, \"warned\": 1, \"undone\": \"[0-9-]* [0-9:]*\", \"copy_bytes\": [0-9]*}" "$work/out" ||
    fail "--list --json does not show the undone night: $(cat "$work/out")"

  # Refused: a night put back once, and a directory of no night.
  nightly --undo "$night"
  [ "$status" -eq 65 ] || fail "a second undo of the same night: status $status"
  grep -q 'put back already' "$work/err" || fail "a second undo: not explained: $(cat "$work/err")"
  nightly --undo "$work"
  [ "$status" -eq 66 ] || fail "undo of a directory of no night: status $status"
  # A night that is not there is named as given, with why.
  for how in --undo --finish; do
    nightly "$how" "$work/none/2026-12-22-030000"
    [ "$status" -eq 66 ] || fail "$how of a missing night: status $status"
    grep -q "no such directory: $work/none/2026-12-22-030000 (" "$work/err" ||
      fail "$how of a missing night: not named: $(cat "$work/err")"
  done
}

finish() {
  # Lapses, warnings and grants from the first record to the last, so that the kill lands among
  # write-backs of every kind. Every program sees the night of 2026-12-24.
  make_board finish <<EOF2
$(echo name,level,end; i=0; while [ $i -lt 4000 ]; do
    case $((i % 4)) in 0) echo "L$i,50,2026-12-20" ;; 1) echo "W$i,50,2026-12-27" ;; 2) echo "G$i,20," ;; *) echo "K$i,50,2027-06-01" ;; esac
    i=$((i + 1)); done)
EOF2
  variant=$(dirname "$program")/tests/lapsekeeper_variant
  cat > "$work/night-of" <<STUB
#!/bin/sh
# The program on the night of 2026-12-24, its run killed at the write-back in \$KILL_AT.
case " \$* " in *" --paths "*) ;; *) [ -z "\${KILL_AT:-}" ] || set -- --fault=write:member:\$KILL_AT:SIGQUIT "\$@" ;; esac
exec "$variant" --date=2026-12-24 "\$@"
STUB
  printf '#!/bin/sh\nexec "%s" "2026-12-24 03:00:00" "%s" "$@"\n' "$work/at" "$wrapper" > "$work/frozen"
  chmod +x "$work/night-of" "$work/frozen"
  cp "$data" "$work/finish-before.dat"
  kill_at=$((200 + $$ % 3600))
  status=0
  KILL_AT=$kill_at MAX_LAPSES='' LAPSEKEEPER=$work/night-of \
    "$work/frozen" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 131 ] || fail "the run killed at write-back $kill_at: status $status: $(cat "$work/err")"
  night=$(newest_night)
  [ -e "$night/ended" ] && fail "the killed night has a record that it ended"
  nightly --list "$board"
  grep -q "^${night##*/}  *2026-12-24  *cut  *- " "$work/out" || fail "--list does not show the cut night: $(cat "$work/out")"
  # Until it is finished, the member tool and the preview say that a night waits.
  (cd "$board" && "$lkusers" > /dev/null 2> "$work/lkusers-err")
  grep -q "^lkusers: warning: the nightly job's night backups/${night##*/} did not end" "$work/lkusers-err" ||
    fail "lkusers does not say the cut night waits: $(cat "$work/lkusers-err")"
  (cd "$board" && "$program" --dry-run > "$work/preview" 2>&1)
  head -n 1 "$work/preview" | grep -q "^warning: the nightly job's night backups/${night##*/} did not end" ||
    fail "the preview does not say the cut night waits: $(head -n 3 "$work/preview")"
  # A power cut loses any set of pages: every other 4 KiB page back as it was before.
  pages=$((($(stat -c %s "$data") + 4095) / 4096))
  page=0
  while [ "$page" -lt "$pages" ]; do
    dd if="$work/finish-before.dat" of="$data" bs=4096 skip="$page" seek="$page" count=1 conv=notrunc 2>/dev/null
    page=$((page + 2))
  done
  # Then the board: a member's own field, a lapsed member's level, a member added.
  set_other "$data" 5 'logged on'
  set_level "$data" 8 77
  add_member "$data" Newcomer

  # What the member file must become: that night whole on the copy from before, the board's
  # changes, and tonight, each made by the program itself in a directory of its own.
  mkdir -p "$work/whole/news"
  printf '%s' "$settings" > "$work/whole/lkeep.cfg"
  cp "$work/finish-before.dat" "$work/whole/LKUSERS.DAT"
  (cd "$work/whole" && "$work/night-of" --quiet) || fail "the whole night by hand failed"
  cp "$work/whole/news/SUBSLOG.CLR" "$work/whole-report"
  set_other "$work/whole/LKUSERS.DAT" 5 'logged on'
  set_level "$work/whole/LKUSERS.DAT" 8 77
  cat "$work/added.dat" >> "$work/whole/LKUSERS.DAT"
  (cd "$work/whole" && "$work/night-of" --quiet) || fail "tonight by hand failed"

  status=0
  MAX_LAPSES='' LAPSEKEEPER=$work/night-of \
    "$work/frozen" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "tonight's job: status $status: $(cat "$work/err")"
  cmp -s "$data" "$work/whole/LKUSERS.DAT" ||
    fail "the member file is not that night whole, the board's changes and tonight"
  grep -q "finished the night of 2026-12-24 (backups/${night##*/}), which was cut short" "$work/out" "$work/err" ||
    fail "no line names the night finished: $(cat "$work/out" "$work/err")"
  grep -q 'kept record 9 (L8): its security level is 77 now' "$work/out" "$work/err" ||
    fail "no line names the field the board changed"
  grep -q "finished the night of 2026-12-24" "$board/lapsekeeper.log" || fail "the log does not say the night was finished"
  # Its events are told once, whole, when it is finished: none of the killed run's in part.
  [ "$(grep -c '^record 1 L0: lapsed, level 50 -> 10$' "$board/lapsekeeper.log")" -eq 1 ] ||
    fail "the finished night's events are not told once: $(grep -c '^record 1 L0' "$board/lapsekeeper.log")"
  [ "$(grep -c '^record 4000 K3999:' "$board/lapsekeeper.log")" -eq 0 ] || fail "an untouched member has events"
  [ "$(grep -c '^record 3997 L3996: lapsed' "$board/lapsekeeper.log")" -eq 1 ] ||
    fail "the finished night's last lapse is not told"
  [ "$(find "$board/news" -name '*.CLR' | wc -l)" -eq 2001 ] || fail "the whole night did not lapse and warn"
  cmp -s "$night/SUBSLOG.CLR.after" "$work/whole-report" || fail "that night's report is not the whole night's"
  # The notices are those of the whole night and tonight, as the program made them by hand.
  diff -r "$board/news" "$work/whole/news" > /dev/null || fail "the notices are not the whole night's and tonight's"
  [ -e "$night/ended" ] || fail "the finished night has no record that it ended"
  [ -e "$night/whole" ] && fail "the finished night kept its scratch run"

  nightly --list "$board"
  grep -q "^${night##*/}  *2026-12-24  *finished " "$work/out" ||
    fail "--list does not show the finished night: $(cat "$work/out")"
  (cd "$board" && "$lkusers" > /dev/null 2> "$work/lkusers-err")
  grep -q 'did not end' "$work/lkusers-err" && fail "lkusers still says a night waits: $(cat "$work/lkusers-err")"

  # By hand: a night that ended is not finished again.
  nightly --finish "$night"
  [ "$status" -eq 65 ] || fail "--finish of a night that ended: status $status"
}

attacks() {
  undo_board attacks
  # A notice name with line feeds, made during the run, beside the board's WELCOME.ANS; a report
  # and a notice from before, which undo puts back through temporaries.
  echo 'welcome' > "$board/news/WELCOME.ANS"
  echo 'last night' > "$board/news/SUBSLOG.CLR"
  echo 'an earlier notice' > "$board/news/2.CLR"
  cat > "$work/planting" <<'STUB'
#!/bin/sh
case " $* " in *" --paths "*) ;; *) : > "news/1
WELCOME.ANS
.clr" ;; esac
exec "$REAL_LAPSEKEEPER" "$@"
STUB
  chmod +x "$work/planting"
  REAL_LAPSEKEEPER=$program LAPSEKEEPER=$work/planting "$wrapper" "$board" > /dev/null 2>&1 ||
    fail "the night with a planted name failed"
  night=$(newest_night)
  # Links planted at the names a put-back could use for its temporaries.
  echo 'outside' > "$work/outside"
  for name in SUBSLOG.CLR 3.CLR 2.CLR; do
    for n in 0 1 2; do ln -s "$work/outside" "$board/news/$name.lknightly-$n"; done
  done
  nightly --undo "$night"
  [ "$status" -eq 0 ] || fail "undo beside planted links: status $status: $(cat "$work/err")"
  [ "$(cat "$work/outside")" = outside ] || fail "undo wrote through a planted link"
  [ -f "$board/news/WELCOME.ANS" ] || fail "undo removed WELCOME.ANS by a name with line feeds"
  [ -e "$board/news/3.CLR" ] && fail "undo beside planted links kept a notice it should remove"
  [ -L "$board/news/SUBSLOG.CLR" ] && fail "the report became a link"
  [ "$(cat "$board/news/SUBSLOG.CLR")" = 'last night' ] || fail "undo beside planted links did not put the report back"
  [ "$(cat "$board/news/2.CLR")" = 'an earlier notice' ] || fail "undo beside planted links did not put 2.CLR back"

  # A log that is a link is not appended through.
  ln -s "$work/outside" "$board/linked.log"
  status=0
  LOG=linked.log "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 73 ] || fail "a linked log: status $status"
  grep -q 'cannot write the log' "$work/err" || fail "a linked log: not explained: $(cat "$work/err")"
  [ "$(cat "$work/outside")" = outside ] || fail "the job appended through a linked log"

  # Root on a board another user owns works as that user, says so, and leaves the board's
  # files the board's.
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    # The board and the member file its link leads to.
    chown -R nobody "$board" "$data"
    # The run starts as the board's user: a copy it can reach, wherever the build is.
    LAPSEKEEPER=$copied_program nightly "$board"
    [ "$status" -eq 0 ] || fail "root on another's board: status $status: $(cat "$work/err" "$work/out")"
    grep -q "^lapsekeeper-nightly: started as root on the board of nobody in $board: working as nobody" "$work/err" ||
      fail "root on another's board did not say it works as the owner: $(cat "$work/err")"
    owned=$(find "$board" ! -user nobody)
    [ -z "$owned" ] || fail "root on another's board left files that are not the board's: $owned"
    # And so does a put-back by hand.
    nightly --undo --dry-run "$(newest_night)"
    [ "$status" -eq 0 ] || fail "root's --undo on another's board: status $status: $(cat "$work/err")"
    grep -q "^lapsekeeper-nightly: started as root on the board of nobody in .*: working as nobody" "$work/err" ||
      fail "root's --undo on another's board did not say it works as the owner: $(cat "$work/err")"
    # Root that may not change its user (no CAP_SETUID or CAP_SETGID) does nothing, and says
    # what to run instead.
    if command -v setpriv > /dev/null; then
      count=$(nights_of | wc -l)
      status=0
      setpriv --bounding-set=-setuid,-setgid "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
      [ "$status" -eq 77 ] || fail "root that cannot become the owner: status $status: $(cat "$work/err")"
      grep -q "^lapsekeeper-nightly: started as root on the board of nobody in $board, but cannot work as nobody: Operation not permitted; nothing was done. Run it as nobody: runuser -u nobody -- lapsekeeper-nightly $board" "$work/err" ||
        fail "root that cannot become the owner: not explained: $(cat "$work/err")"
      [ "$(nights_of | wc -l)" -eq "$count" ] || fail "root that cannot become the owner made a night"
    fi
    # A member file left root's (readable, not writable by the board's user): the line names its
    # owner and mode and the chown that mends it, and nothing runs.
    chown root "$data"
    count=$(nights_of | wc -l)
    nightly "$board"
    [ "$status" -eq 73 ] || fail "a member file of root's: status $status: $(cat "$work/err")"
    grep -q "^lapsekeeper-nightly: cannot open the member file lkusers.dat to lock it as a run does: Permission denied (it belongs to user root and group [a-z]*, mode rw-r--r--, and the job runs as nobody; give it to the board's user: chown nobody:[a-z]* $board/lkusers.dat); nothing was run" "$work/err" ||
      fail "a member file of root's: not explained: $(cat "$work/err")"
    [ "$(nights_of | wc -l)" -eq "$count" ] || fail "a member file of root's made a night"
    chown nobody "$data"
  fi
}

events() {
  # The night's events in the log by default, also in what the job prints with EVENTS=mail, and
  # nowhere with EVENTS=none; a night without an event prints nothing, whatever EVENTS says.
  quiet_board events
  nightly "$board"
  [ "$status" -eq 0 ] || fail "the first night: status $status: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "a good night printed its events without EVENTS=mail: $(cat "$work/err")"
  grep -qx 'record 1 Ann: granted, ends [0-9-]*' "$board/lapsekeeper.log" || fail "the log lacks the grant"
  grep -qx 'record 2 Ben: warned, 3 days left' "$board/lapsekeeper.log" || fail "the log lacks the warning"
  grep -qx 'totals: 1 granted, 0 lapsed, 1 warned, of 3 records' "$board/lapsekeeper.log" ||
    fail "the log lacks the totals: $(cat "$board/lapsekeeper.log")"
  status=0
  EVENTS=mail "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "EVENTS=mail: status $status"
  [ "$(cat "$work/err")" = 'record 2 Ben: warned, 3 days left
totals: 0 granted, 0 lapsed, 1 warned, of 3 records' ] || fail "EVENTS=mail did not print the events alone: $(cat "$work/err")"
  lines=$(grep -c '^record ' "$board/lapsekeeper.log")
  status=0
  EVENTS=none "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/err" ]; then fail "EVENTS=none: status $status: $(cat "$work/err")"; fi
  [ "$(grep -c '^record ' "$board/lapsekeeper.log")" -eq "$lines" ] || fail "EVENTS=none wrote events to the log"
  # A board of one member far from the end: nothing happens, and nothing is mailed.
  printf 'name,level,end\nCy,50,+40\n' > "$work/quiet.csv"
  rm -f "$work/quiet.dat"
  "$lkusers" --import "$work/quiet.csv" "$work/quiet.dat" > /dev/null || exit 1
  cat "$work/quiet.dat" > "$data"
  status=0
  EVENTS=mail "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "a quiet night: status $status"
  [ -s "$work/err" ] && fail "a quiet night with EVENTS=mail printed: $(cat "$work/err")"
  status=0
  EVENTS=loud "$wrapper" "$board" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 64 ] || fail "EVENTS=loud: status $status"
  grep -q "EVENTS is 'loud', not log, mail or none" "$work/err" || fail "EVENTS=loud: not explained: $(cat "$work/err")"
}

guard() {
  # 30 members, 5 lapse: more than 10% but at most 10 members, an ordinary night of a small
  # board; then 11 more: refused, with the way to let that night through.
  make_board guard <<EOF2
$(echo name,level,end; i=0; while [ $i -lt 30 ]; do
    if [ $i -lt 5 ]; then echo "L$i,50,-1"; else echo "K$i,50,+90"; fi; i=$((i + 1)); done)
EOF2
  nightly "$board"
  [ "$status" -eq 0 ] || fail "5 lapses of 30: status $status: $(cat "$work/err")"
  printf '\000\000\041\074' > "$work/past"
  i=5
  while [ $i -lt 16 ]; do
    dd if="$work/past" of="$data" bs=1 seek=$((i * 315 + 152)) conv=notrunc 2>/dev/null
    i=$((i + 1))
  done
  cp "$data" "$work/guard-before.dat"
  nightly "$board"
  [ "$status" -eq 65 ] || fail "11 lapses more of 30: status $status: $(cat "$work/err")"
  cmp -s "$data" "$work/guard-before.dat" || fail "a refused night changed the member file"
  grep -q 'MAX_LAPSES=11 lapsekeeper-nightly' "$work/err" ||
    fail "the refusal does not say how to let the night through: $(cat "$work/err")"
  grep -q 'Environment=MAX_LAPSES=11' "$work/err" || fail "the refusal does not say it for the unit"
  # The unit's name quoted, as a shell must be given it; and no undo offered for a night that
  # wrote nothing.
  grep -q "systemctl edit 'lapsekeeper-nightly@[^ ]*\\x2d[^ ]*.service'" "$work/err" ||
    grep -q "systemctl edit lapsekeeper-nightly@[a-zA-Z0-9:_.-]*.service" "$work/err" ||
    fail "the unit's name is not as a shell takes it: $(cat "$work/err")"
  grep -q 'nothing was written, so there is nothing to undo' "$work/err" ||
    fail "the refusal does not say there is nothing to undo: $(cat "$work/err")"
  grep -q 'the copies in' "$work/err" && fail "the refusal offers the copies to undo"
  MAX_LAPSES=11 "$wrapper" "$board" > /dev/null 2>&1 || fail "MAX_LAPSES=11 did not let the night through"
}

case $part in
  nights | refusals | company | signals | undo | finish | attacks | events | guard) "$part" ;;
  *) echo "nightly_test.sh: no part '$part'" >&2; exit 64 ;;
esac
[ "$failures" -eq 0 ]
