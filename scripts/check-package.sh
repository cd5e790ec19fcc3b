#!/bin/sh
# SPDX-License-Identifier: MIT
# Checks that the Debian package $1 holds what an operator's first night needs, and that the
# first night works from the package alone: its programs, unpacked, make a member file from the
# packaged members.csv, preview and run the packaged LKEEP.CFG, and the nightly job runs on it.
set -eu
deb=${1:?usage: check-package.sh PACKAGE.deb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

examples=./usr/share/doc/lapsekeeper/examples
dpkg-deb --contents "$deb" | awk '{ print $6 }' > "$work/contents"
missing=
for file in ./usr/bin/lapsekeeper ./usr/bin/lkusers ./usr/bin/lapsekeeper-nightly \
            ./usr/share/man/man1/lapsekeeper.1.gz ./usr/share/man/man1/lkusers.1.gz \
            ./usr/share/man/man1/lapsekeeper-nightly.1.gz \
            ./usr/lib/systemd/system/lapsekeeper-nightly@.service \
            ./usr/lib/systemd/system/lapsekeeper-nightly@.timer \
            "$examples/LKEEP.CFG" "$examples/members.csv" "$examples/first-night.txt" \
            "$examples/lapsekeeper-nightly.cron" "$examples/lapsekeeper-nightly.logrotate"; do
  grep -qxF "$file" "$work/contents" || missing="$missing $file"
done
[ -z "$missing" ] || { echo "$deb lacks:$missing"; exit 1; }
echo "$deb holds the programs, their pages, the units and the first night's examples"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
ex=$root/usr/share/doc/lapsekeeper/examples
# Every file of the examples that the first night names is there.
grep -o 'examples/[A-Za-z][A-Za-z.-]*\|[A-Za-z-]*\.cron\|[A-Za-z-]*\.logrotate' "$ex/first-night.txt" |
  sed 's|^examples/||' | sort -u > "$work/named"
[ -s "$work/named" ] || { echo "first-night.txt names no example"; exit 1; }
while IFS= read -r file; do
  [ -f "$ex/$file" ] || { echo "first-night.txt names $file, which the package lacks"; exit 1; }
done < "$work/named"
grep -q '^ *cp /usr/share/doc/lapsekeeper/examples/LKEEP.CFG \.$' "$ex/first-night.txt"
grep -q '^ *cp /usr/share/doc/lapsekeeper/examples/members.csv \.$' "$ex/first-night.txt"
grep -q " /usr/bin/lapsekeeper-nightly /srv/bbs$" "$ex/lapsekeeper-nightly.cron"

board=$work/board
mkdir -p "$board/NEWS"
cp "$ex/LKEEP.CFG" "$ex/members.csv" "$board/"
(cd "$board" && "$root/usr/bin/lkusers" --import members.csv LKUSERS.DAT)
(cd "$board" && "$root/usr/bin/lapsekeeper" --dry-run > "$work/preview")
grep -q ' would give ' "$work/preview" || { cat "$work/preview"; exit 1; }
# With the job's own limit, as the first night runs it.
PATH=/usr/bin:/bin "$root/usr/bin/lapsekeeper-nightly" "$board"
[ -s "$board/NEWS/SUBSLOG.CLR" ] || { echo "the packaged first night wrote no report"; exit 1; }
echo "The first night ran from the package alone: $(find "$board/NEWS" -type f | wc -l) files written"
