#!/bin/sh
# SPDX-License-Identifier: MIT
# Times whole runs of the program against the floor, the same file work done alone, on generated
# boards: for each mix and size the median wall time of alternating runs on fresh copies, the
# ratio, the time per record and the peak resident memory, with an output directory that starts
# empty and with one that holds the previous night's notices, and the run with --max-lapses
# against the same floor; then dd over the quiet member file as a second floor, the growth from
# the smaller board to the larger, and the memory against a board of one record; then the quiet
# and the typical board with the console on a terminal (under script) against the same run with
# the console on a file, and the storm over last night's notices in small letters against the
# storm over them in the run's own capitals; and beside each run the cost of its syncs, against the
# same program with its syncs made no-ops. Absolute times are noisy on a shared machine: the
# ratios are the figures.
#
# Usage: bench/run.sh BENCH_BUILD_DIR
# Settings from the environment: BENCH_RUNS (5), BENCH_SIZES ("3277 32767"),
# BENCH_MIXES ("quiet typical storm"), BENCH_DIR (BENCH_BUILD_DIR/work), BENCH_SEED (12).
set -eu

build=$(cd "$1" && pwd)
bin=$build/bench
runs=${BENCH_RUNS:-5}
sizes=${BENCH_SIZES:-"3277 32767"}
mixes=${BENCH_MIXES:-"quiet typical storm"}
seed=${BENCH_SEED:-12}
work=${BENCH_DIR:-$build/work}
date=--date=2026-12-22

rm -rf "$work"
mkdir -p "$work"
program="$bin/lapsekeeper_dated $date"
guarded="$program --max-lapses 100%"
unsynced="$bin/lapsekeeper_unsynced $date"
floor="$bin/floor $work/plan"
# A terminal as an operator's: one that places the cursor, colours wanted. script runs the
# command through this shell.
terminal="env -u NO_COLOR TERM=xterm SHELL=/bin/sh"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# timed NAME DIR COMMAND...: one run, its seconds and KiB appended to NAME.time and NAME.rss.
timed() {
  name=$1
  dir=$2
  shift 2
  sync
  # shellcheck disable=SC2046  # the seconds, the KiB and the status, one word each
  set -- $("$bin/time_run" "$dir" "$@")
  if [ "$3" != 0 ]; then
    echo "bench: $name ended with status $3" >&2
    exit 1
  fi
  echo "$1" >>"$work/$name.time"
  echo "$2" >>"$work/$name.rss"
}

# fresh_copy BOARD: the board as generated, in $work/run, its output directory empty.
fresh_copy() {
  rm -rf "$work/run"
  cp -r "$1" "$work/run"
}

printf '%-8s %7s %-9s %10s %10s %6s %9s %9s %9s %10s %6s %8s %6s\n' mix records outputs program_s \
  floor_s ratio us/record prog_KiB floor_KiB guarded_s ratio sync_s synced
for mix in $mixes; do
  for size in 1 $sizes; do
    board=$work/$mix-$size
    "$bin/generate_board" "$board" "$mix" "$size" "$seed"
    # A reference run gives the floor its plan and leaves the previous night's notices.
    rm -rf "$work/previous"
    cp -r "$board" "$work/previous"
    # shellcheck disable=SC2086  # the command and its arguments, split on purpose
    "$bin/time_run" "$work/previous" $program >/dev/null
    (cd "$work/previous" && "$bin/plan_floor" "$size" >"$work/plan")
    sum=$(cd "$work/previous" && cat LKUSERS.DAT NEWS/* | sha256sum | cut -c1-16)
    for outputs in fresh previous; do
      [ "$size" = 1 ] && [ "$outputs" = previous ] && continue
      key=$mix-$size-$outputs
      rm -f "$work/$key".*
      [ "$outputs" = previous ] && { rm -rf "$work/run"; cp -r "$work/previous" "$work/run"; }
      # One warm-up round, then the counted ones, program and floor in turn.
      for round in $(seq 0 "$runs"); do
        suffix=; [ "$round" = 0 ] && suffix=.warm
        for who in program floor guarded unsynced dd; do
          if [ "$who" = dd ] && { [ "$mix" != quiet ] || [ "$size" = 1 ]; }; then continue; fi
          if [ "$outputs" = fresh ]; then
            fresh_copy "$board"
          else
            cp "$board/LKUSERS.DAT" "$work/run/LKUSERS.DAT"
          fi
          # shellcheck disable=SC2086  # the commands and their arguments, split on purpose
          case $who in
            program) timed "$key.program$suffix" "$work/run" $program ;;
            floor) timed "$key.floor$suffix" "$work/run" $floor ;;
            guarded) timed "$key.guarded$suffix" "$work/run" $guarded ;;
            unsynced) timed "$key.unsynced$suffix" "$work/run" $unsynced ;;
            dd) timed "$key.dd$suffix" "$work/run" dd if=LKUSERS.DAT of=LKUSERS.DAT bs=315 \
              conv=notrunc,fsync ;;
          esac
        done
      done
      p=$(median <"$work/$key.program.time")
      f=$(median <"$work/$key.floor.time")
      paste "$work/$key.program.time" "$work/$key.floor.time" | awk '{ print $1 / $2 }' \
        >"$work/$key.ratio"
      r=$(median <"$work/$key.ratio")
      g=$(median <"$work/$key.guarded.time")
      paste "$work/$key.guarded.time" "$work/$key.floor.time" | awk '{ print $1 / $2 }' \
        >"$work/$key.gratio"
      # The sync's cost: the program against the same program with its syncs made no-ops.
      u=$(median <"$work/$key.unsynced.time")
      paste "$work/$key.program.time" "$work/$key.unsynced.time" | awk '{ print $1 / $2 }' \
        >"$work/$key.sratio"
      printf '%-8s %7s %-9s %10.4f %10.4f %6.3f %9.2f %9s %9s %10.4f %6.3f %8.4f %6.3f\n' "$mix" \
        "$size" "$outputs" "$p" "$f" "$r" "$(echo "$p $size" | awk '{ print $1 / $2 * 1e6 }')" \
        "$(median <"$work/$key.program.rss")" "$(median <"$work/$key.floor.rss")" "$g" \
        "$(median <"$work/$key.gratio")" "$(echo "$p $u" | awk '{ print $1 - $2 }')" \
        "$(median <"$work/$key.sratio")"
    done
    echo "$sum" >"$work/$mix-$size.sum"
  done
done

echo
echo "second floor: dd bs=315 conv=notrunc,fsync over the quiet member file (a run syncs what it wrote)"
for size in $sizes; do
  key=quiet-$size-fresh
  [ -f "$work/$key.dd.time" ] || continue
  d=$(median <"$work/$key.dd.time")
  paste "$work/$key.program.time" "$work/$key.dd.time" | awk '{ print $1 / $2 }' >"$work/$key.ddratio"
  printf '  quiet %5s records: dd %.4f s, program/dd %.3f (budget 1.45)\n' "$size" "$d" \
    "$(median <"$work/$key.ddratio")"
done

# A board of one record has no previous night to time: growth is taken from the next size up.
small=$(echo "$sizes" | tr ' ' '\n' | awk '$1 > 1' | head -n 1)
large=$(echo "$sizes" | awk '{ print $NF }')
if [ "$small" != "$large" ]; then
  echo
  echo "growth from $small to $large records: program / floor (budget 1.1)"
  for mix in $mixes; do
    for outputs in fresh previous; do
      pg=$(echo "$(median <"$work/$mix-$large-$outputs.program.time") $(median <"$work/$mix-$small-$outputs.program.time")" | awk '{ print $1 / $2 }')
      fg=$(echo "$(median <"$work/$mix-$large-$outputs.floor.time") $(median <"$work/$mix-$small-$outputs.floor.time")" | awk '{ print $1 / $2 }')
      printf '  %-8s %-9s program x%.2f, floor x%.2f, relative %.3f\n' "$mix" "$outputs" "$pg" "$fg" \
        "$(echo "$pg $fg" | awk '{ print $1 / $2 }')"
    done
  done
fi

echo
echo "the sync at $large records: program / the same without its syncs (budget: storm 1.5)"
for mix in $mixes; do
  for outputs in fresh previous; do
    printf '  %-8s %-9s synced %.3f\n' "$mix" "$outputs" "$(median <"$work/$mix-$large-$outputs.sratio")"
  done
done

echo
echo "peak memory at $large records against 1 record (budget 256 KiB more)"
for mix in $mixes; do
  one=$(median <"$work/$mix-1-fresh.program.rss")
  for outputs in fresh previous; do
    big=$(median <"$work/$mix-$large-$outputs.program.rss")
    printf '  %-8s %-9s %6s KiB against %6s KiB: %+d KiB\n' "$mix" "$outputs" "$big" "$one" \
      "$((big - one))"
  done
done

echo
echo "program / floor at $large records (budgets: quiet 1.10, every mix 1.15, with --max-lapses 1.25)"
for mix in $mixes; do
  for outputs in fresh previous; do
    printf '  %-8s %-9s program %.3f, with --max-lapses %.3f\n' "$mix" "$outputs" \
      "$(median <"$work/$mix-$large-$outputs.ratio")" "$(median <"$work/$mix-$large-$outputs.gratio")"
  done
done

# The console on a terminal: script gives the run a pseudo-terminal and copies what it is sent to
# its own standard output, here /dev/null; the same run under script with standard error on a file
# is the yardstick. One run apart gives the bytes the terminal receives.
# shellcheck disable=SC2086  # the mixes, one word each
pty_mixes=$(printf "%s\n" $mixes | grep -E '^(quiet|typical)$' || true)
# shellcheck disable=SC2086  # the commands and their arguments, split on purpose
if [ -n "$pty_mixes" ] && command -v script >/dev/null 2>&1; then
  echo
  echo "console on a terminal at $large records: script to a terminal / script to a file (budget 1.2)"
  for mix in $pty_mixes; do
    board=$work/$mix-$large
    key=$mix-$large-pty
    rm -f "$work/$key".*
    for round in $(seq 0 "$runs"); do
      suffix=; [ "$round" = 0 ] && suffix=.warm
      fresh_copy "$board"
      timed "$key.terminal$suffix" "$work/run" $terminal script -qec "exec $program" /dev/null
      fresh_copy "$board"
      timed "$key.file$suffix" "$work/run" $terminal script -qec \
        "exec $program 2>$work/run/console.txt" /dev/null
    done
    fresh_copy "$board"
    (cd "$work/run" && $terminal script -qec "exec $program" /dev/null </dev/null \
      >"$work/$key.bytes")
    paste "$work/$key.terminal.time" "$work/$key.file.time" | awk '{ print $1 / $2 }' \
      >"$work/$key.ratio"
    printf '  %-8s terminal %.4f s, file %.4f s, ratio %.3f; the terminal got %d bytes (budget %d)\n' \
      "$mix" "$(median <"$work/$key.terminal.time")" "$(median <"$work/$key.file.time")" \
      "$(median <"$work/$key.ratio")" "$(wc -c <"$work/$key.bytes")" 65536
  done
fi

# Last night's notices as another program may have left them, in small letters: each is replaced
# under its own name, and should cost what replacing one in the run's own capitals costs.
# shellcheck disable=SC2086  # the commands and their arguments, split on purpose
if echo " $mixes " | grep -q ' storm '; then
  echo
  echo "storm over last night's notices: in small letters / in capitals (budget 1.15)"
  for size in $sizes; do
    board=$work/storm-$size
    key=storm-$size-lower
    rm -f "$work/$key".*
    rm -rf "$work/capitals" "$work/small"
    cp -r "$board" "$work/capitals"
    "$bin/time_run" "$work/capitals" $program >/dev/null
    cp -r "$work/capitals" "$work/small"
    (cd "$work/small/NEWS" && for name in [0-9]*; do
      mv "$name" "$(echo "$name" | tr "[:upper:]" "[:lower:]")"
    done)
    for round in $(seq 0 "$runs"); do
      suffix=; [ "$round" = 0 ] && suffix=.warm
      cp "$board/LKUSERS.DAT" "$work/capitals/LKUSERS.DAT"
      timed "$key.capitals$suffix" "$work/capitals" $program
      cp "$board/LKUSERS.DAT" "$work/small/LKUSERS.DAT"
      timed "$key.small$suffix" "$work/small" $program
    done
    if [ "$(find "$work/small/NEWS" -type f | wc -l)" != "$(find "$work/capitals/NEWS" -type f | wc -l)" ]; then
      echo "bench: the storm over notices in small letters doubled them" >&2
      exit 1
    fi
    paste "$work/$key.small.time" "$work/$key.capitals.time" | awk '{ print $1 / $2 }' \
      >"$work/$key.ratio"
    printf '  storm %5s records: small letters %.4f s, capitals %.4f s, ratio %.3f\n' "$size" \
      "$(median <"$work/$key.small.time")" "$(median <"$work/$key.capitals.time")" \
      "$(median <"$work/$key.ratio")"
  done
fi

# The nightly job around the same run: its copies synced before the run, its list of the notices
# and copies after, the log. The job is lapsekeeper-nightly, built beside the program; the run is
# the dated program's, through a small script the job starts as its program.
job=$build/lapsekeeper-nightly
# shellcheck disable=SC2086  # the commands and their arguments, split on purpose
if echo " $mixes " | grep -q ' storm ' && [ -x "$job" ]; then
  printf '#!/bin/sh\nexec %s "$@"\n' "$program" >"$work/dated"
  chmod +x "$work/dated"
  echo
  echo "the nightly job on the storm: job / run alone (budget 1.5), job / run and a sync of its disk"
  for size in $sizes; do
    board=$work/storm-$size
    key=storm-$size-job
    rm -f "$work/$key".*
    for round in $(seq 0 "$runs"); do
      suffix=; [ "$round" = 0 ] && suffix=.warm
      fresh_copy "$board"
      timed "$key.run$suffix" "$work/run" $program
      fresh_copy "$board"
      timed "$key.synced$suffix" "$work/run" sh -c "$program && exec sync -f ."
      fresh_copy "$board"
      timed "$key.job$suffix" "$work/run" env LAPSEKEEPER="$work/dated" \
        MAX_LAPSES= KEEP_DAYS= "$job" "$work/run"
    done
    paste "$work/$key.job.time" "$work/$key.run.time" | awk '{ print $1 / $2 }' >"$work/$key.ratio"
    paste "$work/$key.job.time" "$work/$key.synced.time" | awk '{ print $1 / $2 }' \
      >"$work/$key.sratio"
    printf '  storm %5s records: job %.4f s, run %.4f s, ratio %.3f; run and sync %.4f s, ratio %.3f\n' \
      "$size" "$(median <"$work/$key.job.time")" "$(median <"$work/$key.run.time")" \
      "$(median <"$work/$key.ratio")" "$(median <"$work/$key.synced.time")" \
      "$(median <"$work/$key.sratio")"
  done
fi

echo
echo "outputs of each board (member file and notices, for comparing builds):"
for mix in $mixes; do
  for size in 1 $sizes; do printf '  %-8s %5s %s\n' "$mix" "$size" "$(cat "$work/$mix-$size.sum")"; done
done
