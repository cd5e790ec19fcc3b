#!/bin/sh
# Times whole runs of the program against the floor, the same file work done alone, on generated
# boards: for each mix and size the median wall time of alternating runs on fresh copies, the
# ratio, the time per record and the peak resident memory, with an output directory that starts
# empty and with one that holds the previous night's notices; then dd over the quiet member file
# as a second floor, the growth from the smaller board to the larger, and the memory against a
# board of one record. Absolute times are noisy on a shared machine: the ratios are the figures.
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
floor="$bin/floor $work/plan"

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

printf '%-8s %7s %-9s %10s %10s %6s %9s %9s %9s\n' mix records outputs program_s floor_s ratio \
  us/record prog_KiB floor_KiB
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
        for who in program floor dd; do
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
            dd) timed "$key.dd$suffix" "$work/run" dd if=LKUSERS.DAT of=LKUSERS.DAT bs=315 \
              conv=notrunc ;;
          esac
        done
      done
      p=$(median <"$work/$key.program.time")
      f=$(median <"$work/$key.floor.time")
      paste "$work/$key.program.time" "$work/$key.floor.time" | awk '{ print $1 / $2 }' \
        >"$work/$key.ratio"
      r=$(median <"$work/$key.ratio")
      printf '%-8s %7s %-9s %10.4f %10.4f %6.3f %9.2f %9s %9s\n' "$mix" "$size" "$outputs" "$p" \
        "$f" "$r" "$(echo "$p $size" | awk '{ print $1 / $2 * 1e6 }')" \
        "$(median <"$work/$key.program.rss")" "$(median <"$work/$key.floor.rss")"
    done
    echo "$sum" >"$work/$mix-$size.sum"
  done
done

echo
echo "second floor: dd bs=315 conv=notrunc over the quiet member file"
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
echo "outputs of each board (member file and notices, for comparing builds):"
for mix in $mixes; do
  for size in 1 $sizes; do printf '  %-8s %5s %s\n' "$mix" "$size" "$(cat "$work/$mix-$size.sum")"; done
done
