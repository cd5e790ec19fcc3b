#!/bin/sh
# The nightly run of one board, for cron or a systemd timer: keeps dated copies of the member file
# and of the run report from before and after the run, runs lapsekeeper in the board directory,
# and appends what it writes on standard error (the screen and its `lapsekeeper:` lines) to a
# log. Prints nothing on a good night, so that cron mails nothing; after a failure it prints the
# run-time error report and the `lapsekeeper:` lines, and exits with lapsekeeper's status.
#
# Usage: lapsekeeper-nightly BOARD_DIRECTORY
#
# Set in the environment, or edit here:
#   REPORT       the run report, as lines 6 and 7 of the settings name it (OutputDir, then
#                ReportName and .CLR), relative to the board directory; \ or / (NEWS/SUBSLOG.CLR)
#   BACKUPS      the directory of the dated copies, one directory per run (BOARD/backups)
#   LOG          the log, relative to the board directory or absolute (lapsekeeper.log)
#   KEEP_DAYS    when set, copies older than this many days are removed (unset: all are kept)
#   LAPSEKEEPER  the program (lapsekeeper, found on PATH and in /usr/local/bin)
set -u
board=${1:?usage: lapsekeeper-nightly BOARD_DIRECTORY}
report=$(printf '%s' "${REPORT:-NEWS/SUBSLOG.CLR}" | tr '\\' /)
backups=${BACKUPS:-backups}
log=${LOG:-lapsekeeper.log}
program=${LAPSEKEEPER:-lapsekeeper}
PATH=$PATH:/usr/local/bin
umask 027  # the copies hold the members' records: not for everyone to read

say() { echo "lapsekeeper-nightly: $*" >&2; }

cd "$board" || exit 1

# The file a board-relative name reaches, found in any letter case as lapsekeeper finds it.
find_file() {
  depth=$(printf '%s' "$1" | tr -cd / | wc -c)
  find . -maxdepth $((depth + 1)) -type f -ipath "./$1" 2>/dev/null | head -n 1
}

# Copies the file `$1` names, if there is one, to the run's copy directory as `$2`.
keep_copy() {
  file=$(find_file "$1")
  [ -z "$file" ] || cp -p "$file" "$copies/$2"
}

copies=$backups/$(date +%Y-%m-%d-%H%M%S)
[ ! -e "$copies" ] || copies=$copies.$$
if ! mkdir -p "$copies" 2>/dev/null; then
  say "cannot make the directory $copies for the copies; nothing was run"
  exit 1
fi

report_copy=$(basename "$report")
# Without a copy of the member file from before the run, the run does not start. (A missing
# member file is not copied; lapsekeeper then stops and says so.)
if ! keep_copy LKUSERS.DAT LKUSERS.DAT.before ||
   ! keep_copy "$report" "$report_copy.before"; then
  say "cannot copy the member file or the report into $copies; nothing was run"
  exit 1
fi

echo "--- $(date '+%Y-%m-%d %H:%M:%S') in $(pwd)" >> "$log"
status=0
"$program" 2> "$copies/screen.txt" || status=$?
cat "$copies/screen.txt" >> "$log"

keep_copy LKUSERS.DAT LKUSERS.DAT.after || say "cannot copy the member file after the run"
keep_copy "$report" "$report_copy.after" || say "cannot copy the report after the run"

if [ -n "${KEEP_DAYS:-}" ]; then
  find "$backups" -mindepth 1 -maxdepth 1 -type d -mtime +"$KEEP_DAYS" -exec rm -rf {} +
fi

if [ "$status" -ne 0 ]; then
  grep '^lapsekeeper: ' "$copies/screen.txt" >&2
  say "lapsekeeper ended with status $status in $(pwd); the screen is in $log, the copies in $copies"
fi
exit "$status"
