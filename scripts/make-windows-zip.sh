#!/bin/sh
# SPDX-License-Identifier: MIT
# Packs the Windows build in directory $1 into $1/packages/lapsekeeper-VERSION-windows-x86_64.zip:
# both programs, the sample board, the manual pages as plain text, the Windows notes and the Task
# Scheduler entry. Text files get CR LF line ends, and the Task Scheduler entry is UTF-16 with a
# byte order mark, as Windows itself writes them.
set -eu
build=${1:-build-windows}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=lapsekeeper-$version-windows-x86_64
stage=$build/packages/$name
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage/board"

crlf() { sed 's/\r*$/\r/' "$@"; }

cp "$build/lapsekeeper.exe" "$build/lkusers.exe" "$stage/"
crlf "$source_dir/examples/board/LKEEP.CFG" > "$stage/board/LKEEP.CFG"
crlf "$source_dir/examples/board/members.csv" > "$stage/board/members.csv"
crlf "$source_dir/examples/windows/README.TXT" > "$stage/README.TXT"

# The manual pages as man shows them at 80 columns, in plain ASCII without overstriking, dated
# by the release as the native build dates them.
release=$(sed -n 's/^LAPSEKEEPER_RELEASE_EPOCH:INTERNAL=//p' "$build/CMakeCache.txt")
for page in lapsekeeper lkusers; do
  sed "s/@PROJECT_VERSION@/$version/" "$source_dir/doc/$page.1.scd" |
    SOURCE_DATE_EPOCH=$release scdoc > "$stage/$page.1"
  MANWIDTH=80 man -E ascii -l "$stage/$page.1" 2>/dev/null | col -bx
  rm "$stage/$page.1"
done | crlf > "$stage/MANUAL.TXT"
grep -q NAME "$stage/MANUAL.TXT"

{ printf '\377\376'
  sed 's/encoding="UTF-8"/encoding="UTF-16"/' "$source_dir/examples/nightly/lapsekeeper-nightly.xml" |
    crlf | iconv -f UTF-8 -t UTF-16LE
} > "$stage/lapsekeeper-nightly.xml"

(cd "$build/packages" && zip -q -X -r "$name.zip" "$name")
rm -rf "$stage"
echo "$build/packages/$name.zip"
