#!/bin/sh
# SPDX-License-Identifier: MIT
# Each manual page given renders at 80 columns without a single warning from the formatter, and
# renders to text: through man where it is installed, straight through groff where it is not.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for page in "$@"; do
  if command -v man >/dev/null 2>&1; then
    MANWIDTH=80 man --warnings -E UTF-8 -l "$page" > "$work/rendered" 2> "$work/warnings"
  else
    groff -ww -t -man -Tutf8 -rLL=80n "$page" > "$work/rendered" 2> "$work/warnings"
  fi
  status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/warnings" ] || ! grep -q NAME "$work/rendered"; then
    echo "FAIL: $page: status $status"
    cat "$work/warnings"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
