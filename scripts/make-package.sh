#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package of the build directory $1 with CPack, into $1/packages.
#
# The package's timestamps are SOURCE_DATE_EPOCH's, or else the release's (the top changelog
# entry's), so that two builds of the same sources give the same bytes.
#
# CPack installs into a staging directory of its own, and that install replaces the build
# directory's install_manifest.txt and install_dirs.txt with the package's paths. `make
# uninstall` reads those files, so the operator's own install's are put back afterwards: an
# uninstall must never remove what a package owns.
set -u
build=${1:-build}
cd "$build" || exit 1
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(sed -n 's/^LAPSEKEEPER_RELEASE_EPOCH:INTERNAL=//p' CMakeCache.txt)
  export SOURCE_DATE_EPOCH
fi
for file in install_manifest.txt install_dirs.txt; do
  [ ! -f "$file" ] || mv "$file" "$file.kept"
done
status=0
cpack -G DEB || status=$?
for file in install_manifest.txt install_dirs.txt; do
  rm -f "$file"
  [ ! -f "$file.kept" ] || mv "$file.kept" "$file"
done
exit "$status"
