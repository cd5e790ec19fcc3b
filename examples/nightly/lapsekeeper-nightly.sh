#!/bin/sh
# SPDX-License-Identifier: MIT
# lapsekeeper-nightly: the nightly run of one board, for a systemd timer or cron. It orders the
# steps; the file work (the copies from before and after the run, synced, the lists of notices,
# finishing a night cut short, --undo, pruning, the log) is lknightly's, beside it. It prints
# only what needs a look (the program's `lapsekeeper:` lines other than the completed one), so
# that cron mails nothing on a good night, and exits with lapsekeeper's status. See
# lapsekeeper-nightly(1).
set -u

usage() {
  echo "usage: lapsekeeper-nightly BOARD_DIRECTORY"
  echo "       lapsekeeper-nightly --undo [--dry-run] BACKUP_DIRECTORY"
  echo "       lapsekeeper-nightly --finish BACKUP_DIRECTORY"
}

log=
say() {
  echo "lapsekeeper-nightly: $*" >&2
  [ -z "$log" ] || echo "lapsekeeper-nightly: $*" | "$helper" append "$log" 2>/dev/null
}
fail() {  # status, message
  code=$1
  shift
  say "$*"
  exit "$code"
}

# The program beside this command, and the job's file work where the install puts it, unless
# LAPSEKEEPER and LKNIGHTLY name them: cron's PATH may not reach them.
here=$(dirname "$0")
program=${LAPSEKEEPER:-}
if [ -z "$program" ]; then
  program=lapsekeeper
  [ ! -x "$here/lapsekeeper" ] || program=$here/lapsekeeper
fi
helper=${LKNIGHTLY:-}
if [ -z "$helper" ]; then
  helper=$here/../libexec/lapsekeeper/lknightly
  [ ! -x "$here/lknightly" ] || helper=$here/lknightly
fi

# The copies, lists and log are the job's own and hold the members' records: for the board's user
# alone. The run itself gets the umask the job was started with, so that the board can read the
# notices and the report. No file the job names is ever written over by a redirection.
run_umask=$(umask)
umask 077
set -C

# One job per board at a time, also for --undo and --finish: the lock is on the directory of the
# copies, opened only once lknightly has found it to be a directory and no link. The run
# inherits it, so that a run left going by a job that was killed still keeps another out.
lock_copies() {  # directory
  exec 9< "$1" || fail 73 "cannot open $1 to lock it"
  flock -n 9 || fail 75 "another lapsekeeper-nightly is at work on $1; nothing was done, try again later"
}

# A night's directory by hand: the lock of its backups directory, then lknightly's command.
by_hand() {  # command, [--dry-run], backup directory
  command=$1
  shift
  for night; do :; done
  # A night that cannot be entered is lknightly's to name, with why.
  if ! where=$(cd "$night" 2>/dev/null && pwd); then
    "$helper" "$command" "$@"
    exit
  fi
  night=$where
  lock_copies "$(dirname "$night")"
  if [ $# -eq 2 ]; then
    "$helper" "$command" "$1" "$night"
  else
    (umask "$run_umask" && "$helper" "$command" "$night")
  fi
  exit
}

case ${1:-} in
  --undo)
    case $# in
      2) by_hand undo "$2" ;;
      3) [ "$2" = --dry-run ] || { usage >&2; exit 64; }; by_hand undo --dry-run "$3" ;;
      *) usage >&2; exit 64 ;;
    esac ;;
  --finish)
    [ $# -eq 2 ] || { usage >&2; exit 64; }
    by_hand finish "$2" ;;
  -h | --help) usage; exit 0 ;;
  '' | -*) usage >&2; exit 64 ;;
esac
[ $# -eq 1 ] || { usage >&2; exit 64; }

board=$1
cd "$board" || fail 66 "cannot enter the board directory $board"
board=$(pwd)
backups=${BACKUPS:-backups}
keep_days=${KEEP_DAYS-30}
max_lapses=${MAX_LAPSES-10%,10}
case $keep_days in
  '' | *[!0-9]*) [ -z "$keep_days" ] || fail 64 "KEEP_DAYS is '$keep_days', not a number of days" ;;
esac
log=${LOG:-lapsekeeper.log}

# Root makes files that the board's own user can no longer change: the job says so.
if [ "$(id -u)" -eq 0 ]; then
  owner=$(stat -c %U -- "$board" 2>/dev/null) || owner=
  if [ -n "$owner" ] && [ "$owner" != root ]; then
    say "warning: started as root on the board of $owner: the copies and any file the run makes will be root's; run it as $owner (sudo -u $owner lapsekeeper-nightly $board)"
  fi
fi

"$helper" prepare "$backups" || exit 73
lock_copies "$backups"

echo "--- $(date '+%Y-%m-%d %H:%M:%S') in $board" | "$helper" append "$log" || exit 73

# A night cut short (a kill, a power cut) is finished before tonight's starts; what finishing
# says goes to the log and is mailed.
status=0
finished=$( (umask "$run_umask" && exec "$helper" finish-cut "$backups") 2>&1) || status=$?
if [ -n "$finished" ]; then
  printf '%s\n' "$finished" >&2
  printf '%s\n' "$finished" | "$helper" append "$log"
fi
[ "$status" -eq 0 ] || exit "$status"

# Tonight's night, with the board's files as the program itself finds them from the settings.
# What it says when it cannot (the program's own lines among them) goes to the log and is mailed.
status=0
copies=$("$helper" begin "$backups" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  printf '%s\n' "$copies" >&2
  printf '%s\n' "$copies" | "$helper" append "$log"
  fail "$status" "tonight's night could not begin in $board (status $status); nothing was run"
fi
# Refused before the run: the directory holds nothing worth keeping.
refuse() {  # status, message
  rm -rf -- "$copies"
  fail "$@"
}

# Without a whole copy of each file the run changes, on disk, the run does not start.
status=0
"$helper" before "$copies" "$max_lapses" || status=$?
[ "$status" -eq 0 ] || refuse "$status" "the run did not start"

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

# A run killed by a signal it does not handle did not end: the night is left cut short, for the
# next job (or --finish) to finish from the copies.
lost=
case $status in
  131 | 132 | 134 | 135 | 136 | 137 | 139)
    case $copies in /*) night=$copies ;; *) night=$board/$copies ;; esac
    say "the run was killed (status $status): the next lapsekeeper-nightly finishes that night first, or lapsekeeper-nightly --finish $night" ;;
  *) # The run's ending first, on disk: a job killed now never has the night run again.
    "$helper" ran "$copies" "$status" || lost=yes
    "$helper" after "$copies" "$status" || lost=yes ;;
esac
"$helper" append "$log" < "$copies/screen.txt"

# Old nights go only after a night that completed, and never the newest few.
if [ "$status" -eq 0 ] && [ -n "$keep_days" ]; then
  "$helper" prune "$backups" "$keep_days"
fi

cat "$copies/output.txt" >&2
grep '^lapsekeeper: ' "$copies/screen.txt" | grep -v '^lapsekeeper: [0-9-]* [0-9:]* completed: ' >&2
if [ "$status" -eq 65 ]; then
  lapses=$(sed -n 's/^lapsekeeper: .*refused: \([0-9,]*\) of .*/\1/p' "$copies/screen.txt" | tr -d ,)
  if [ -n "$lapses" ]; then
    say "to let this night through, run it once with MAX_LAPSES=$lapses: from the shell, MAX_LAPSES=$lapses lapsekeeper-nightly $board; for cron, put MAX_LAPSES=$lapses before the command in its line; for the unit, systemctl edit lapsekeeper-nightly@$(systemd-escape --path "$board" 2>/dev/null || echo BOARD).service and add Environment=MAX_LAPSES=$lapses under [Service] (remove it after that night)"
  fi
fi
if [ "$status" -ne 0 ]; then
  say "lapsekeeper ended with status $status in $board; the screen is in $log, the copies in $copies"
elif [ -n "$lost" ]; then
  exit 73
fi
exit "$status"
