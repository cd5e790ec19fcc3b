#!/bin/sh
# SPDX-License-Identifier: MIT
# lapsekeeper-nightly: the nightly run of one board, for a systemd timer or cron. It keeps copies
# of the member file and of the run report from before and after the run, runs lapsekeeper in the
# board directory, lists the notices the run wrote, and appends the screen to a log. It prints
# only what needs a look (the program's `lapsekeeper:` lines other than the completed one), so
# that cron mails nothing on a good night, and exits with lapsekeeper's status. With --undo it
# puts one night back. See lapsekeeper-nightly(1).
set -u

usage() {
  echo "usage: lapsekeeper-nightly BOARD_DIRECTORY"
  echo "       lapsekeeper-nightly --undo BACKUP_DIRECTORY"
}

log=
say() {
  echo "lapsekeeper-nightly: $*" >&2
  [ -z "$log" ] || echo "lapsekeeper-nightly: $*" >> "$log"
}
fail() {  # status, message
  code=$1
  shift
  say "$*"
  exit "$code"
}

# The program beside this command unless LAPSEKEEPER names one: cron's PATH may not reach it.
program=${LAPSEKEEPER:-}
if [ -z "$program" ]; then
  program=lapsekeeper
  here=$(dirname "$0")
  [ ! -x "$here/lapsekeeper" ] || program=$here/lapsekeeper
fi

# The copies, lists and log are the job's own and hold the members' records: for the board's user
# alone. The run itself gets the umask the job was started with, so that the board can read the
# notices and the report.
run_umask=$(umask)
umask 077

# One job per board at a time, also for --undo: the lock is on the directory of the copies. The
# run inherits it, so that a run left going by a job that was killed still keeps another out.
lock_copies() {  # directory
  exec 9< "$1" || fail 73 "cannot open $1 to lock it"
  flock -n 9 || fail 75 "another lapsekeeper-nightly is at work on $1; nothing was done, try again later"
}

# A copy is made whole or not at all: checked against its original byte for byte.
copy() {  # file, copy
  cp -p -- "$1" "$2" 2>/dev/null && cmp -s -- "$1" "$2"
}

# The notice files of the output directory (the report aside, should its name be a number), one
# line each with what changes when one is written: name, inode, modification and change times
# and size.
list_notices() {  # output directory, report
  find "$1/" -maxdepth 1 -type f \( -iname '[0-9]*.clr' -o -iname '[0-9]*.bbs' \) \
    ! -name "$(basename "$2")" -printf '%f %i %T@ %C@ %s\n' 2>/dev/null | LC_ALL=C sort
}

# The value of key= in a paths file.
path_of() {  # key, file
  sed -n "s/^$1=//p" "$2"
}

# Puts a copy back in place of a file without ever leaving it half written: the copy goes beside
# the file (beside the file a link leads to) and takes its name in one step.
put_back() {  # copy, file
  target=$2
  [ ! -L "$target" ] || target=$(readlink -f -- "$target")
  cp -p -- "$1" "$target.undo-$$" && mv -f -- "$target.undo-$$" "$target"
}

undo() {  # backup directory
  night=$(cd "$1" 2>/dev/null && pwd) || fail 66 "no such directory: $1"
  [ -f "$night/paths" ] || fail 66 "$night is not a night's copies of lapsekeeper-nightly (no paths file)"
  lock_copies "$(dirname "$night")"
  if [ -f "$night/undone" ]; then
    fail 65 "the night of $night was put back already, on $(cat "$night/undone"); nothing was put back"
  fi
  board=$(path_of board "$night/paths")
  cd "$board" || fail 66 "cannot enter the board directory $board"
  member=$(path_of member_file "$night/paths")
  report=$(path_of report "$night/paths")
  report_copy=$night/$(basename "$report")
  if [ ! -f "$night/LKUSERS.DAT.before" ] || [ ! -f "$night/LKUSERS.DAT.after" ]; then
    fail 66 "$night holds no copies of the member file from before and after a run: that night did not run; nothing was put back"
  fi
  cmp -s -- "$member" "$night/LKUSERS.DAT.after" ||
    fail 65 "$board/$member has changed since that night's run (it is not $night/LKUSERS.DAT.after); nothing was put back"

  put_back "$night/LKUSERS.DAT.before" "$member" ||
    fail 74 "cannot put $night/LKUSERS.DAT.before back as $board/$member"
  echo "put back $board/$member from $night/LKUSERS.DAT.before"

  if [ -f "$report_copy.after" ] && ! cmp -s -- "$report" "$report_copy.after"; then
    say "kept $board/$report: it has changed since that night's run"
  elif [ -f "$report_copy.before" ]; then
    put_back "$report_copy.before" "$report" || fail 74 "cannot put $report_copy.before back as $board/$report"
    echo "put back $board/$report from $report_copy.before"
  elif [ -f "$report_copy.after" ]; then
    rm -f -- "$report" || fail 74 "cannot remove $board/$report"
    echo "removed $board/$report, which that night's run made"
  fi

  removed=0
  while read -r sum notice; do
    [ -e "$notice" ] || continue
    if [ "$(sha256sum < "$notice")" = "$sum  -" ]; then
      rm -f -- "$notice" || fail 74 "cannot remove $board/$notice"
      removed=$((removed + 1))
    else
      say "kept $board/$notice: it has changed since that night's run"
    fi
  done < "$night/notices"
  if [ "$removed" -eq 1 ]; then
    echo "removed 1 notice that night's run wrote"
  else
    echo "removed $removed notices that night's run wrote"
  fi
  date '+%Y-%m-%d %H:%M:%S' > "$night/undone"
  exit 0
}

case ${1:-} in
  --undo)
    [ $# -eq 2 ] || { usage >&2; exit 64; }
    undo "$2" ;;
  -h | --help) usage; exit 0 ;;
  '' | -*) usage >&2; exit 64 ;;
esac
[ $# -eq 1 ] || { usage >&2; exit 64; }

board=$1
cd "$board" || fail 66 "cannot enter the board directory $board"
board=$(pwd)
backups=${BACKUPS:-backups}
keep_days=${KEEP_DAYS-30}
max_lapses=${MAX_LAPSES-10%}
case $keep_days in
  '' | *[!0-9]*) [ -z "$keep_days" ] || fail 64 "KEEP_DAYS is '$keep_days', not a number of days" ;;
esac
mkdir -p -- "$backups" 2>/dev/null || fail 73 "cannot make the directory $board/$backups for the copies; nothing was run"
log=${LOG:-lapsekeeper.log}
lock_copies "$backups"

# A directory for this night's copies alone, also when another night started in the same second.
stamp=$(date +%Y-%m-%d-%H%M%S)
copies=$backups/$stamp
count=1
until mkdir -- "$copies" 2>/dev/null; do
  [ -e "$copies" ] || fail 73 "cannot make the directory $board/$copies for the copies; nothing was run"
  count=$((count + 1))
  copies=$backups/$stamp.$count
done
# Refused before the run: the directory holds nothing worth keeping.
refuse() {
  rm -rf -- "$copies"
  fail 73 "$*; nothing was run"
}

# The files as the program itself finds them from the settings.
echo "--- $(date '+%Y-%m-%d %H:%M:%S') in $board" >> "$log"
status=0
"$program" --dry-run --paths > "$copies/paths" 2> "$copies/screen.txt" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$copies/screen.txt" >> "$log"
  grep '^lapsekeeper: ' "$copies/screen.txt" >&2
  rm -rf -- "$copies"
  fail "$status" "lapsekeeper --dry-run --paths ended with status $status in $board; nothing was run"
fi
echo "board=$board" >> "$copies/paths"
member=$(path_of member_file "$copies/paths")
report=$(path_of report "$copies/paths")
output_dir=$(path_of output_dir "$copies/paths")
report_copy=$copies/$(basename "$report")

# Without a whole copy of each file the run changes, the run does not start.
copy "$member" "$copies/LKUSERS.DAT.before" ||
  refuse "cannot copy the member file $board/$member into $board/$copies"
if [ -e "$report" ]; then
  copy "$report" "$report_copy.before" ||
    refuse "cannot copy the run report $board/$report into $board/$copies"
fi
list_notices "$output_dir" "$report" > "$copies/notices.before" ||
  refuse "cannot list the notices of $output_dir into $board/$copies"

# The run, with the signals a stop sends passed on to it: the job waits for the run to end as it
# ends on Ctrl-Break, then still keeps its copies and the log. Started in the background, the run
# would have SIGINT ignored; env gives it back.
signal=
child=
# shellcheck disable=SC2317  # called by the traps
pass_on() {
  signal=$1
  [ -z "$child" ] || kill -s "$1" "$child" 2>/dev/null
}
trap 'pass_on INT' INT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP
# shellcheck disable=SC2086  # --max-lapses and its limit, or nothing
(umask "$run_umask" && exec env --default-signal=INT,QUIT "$program" ${max_lapses:+--max-lapses "$max_lapses"}) \
  > "$copies/output.txt" 2>> "$copies/screen.txt" &
child=$!
# A signal that came while the run was being started is passed on now.
[ -z "$signal" ] || kill -s "$signal" "$child" 2>/dev/null
while :; do
  signal=
  status=0
  wait "$child" || status=$?
  # A wait cut short by a signal ends with 128 and more while the run goes on.
  if [ -z "$signal" ] || ! kill -0 "$child" 2>/dev/null; then break; fi
done

lost=
copy "$member" "$copies/LKUSERS.DAT.after" || lost="the member file $board/$member"
if [ -e "$report" ]; then
  copy "$report" "$report_copy.after" || lost="${lost:+$lost and }the run report $board/$report"
fi
list_notices "$output_dir" "$report" | LC_ALL=C comm -13 "$copies/notices.before" - |
  while read -r name _; do
    printf '%s  %s\n' "$(sha256sum < "$output_dir/$name" | cut -d' ' -f1)" "$output_dir/$name"
  done > "$copies/notices"
rm -f -- "$copies/notices.before"
cat "$copies/screen.txt" >> "$log"

if [ -n "$keep_days" ]; then
  find "$backups/" -mindepth 1 -maxdepth 1 -type d -name '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]-*' \
    -mtime +"$keep_days" -exec rm -rf -- {} +
fi

cat "$copies/output.txt" >&2
grep '^lapsekeeper: ' "$copies/screen.txt" | grep -v '^lapsekeeper: [0-9-]* [0-9:]* completed: ' >&2
[ -z "$lost" ] || say "cannot copy $lost after the run into $board/$copies"
if [ "$status" -ne 0 ]; then
  say "lapsekeeper ended with status $status in $board; the screen is in $log, the copies in $copies"
elif [ -n "$lost" ]; then
  exit 73
fi
exit "$status"
