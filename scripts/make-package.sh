#!/bin/sh
# Builds the Debian package of the build directory $1 with CPack, into $1/packages.
#
# CPack installs into a staging directory of its own, and that install replaces the build
# directory's install_manifest.txt with the package's paths (/usr/bin/...) without the staging
# prefix. `make uninstall` reads that file, so the manifest of the operator's own install is put
# back afterwards: an uninstall must never remove what a package owns.
set -u
build=${1:-build}
cd "$build" || exit 1
kept=
if [ -f install_manifest.txt ]; then
  kept=install_manifest.txt.kept
  mv install_manifest.txt "$kept"
fi
status=0
cpack -G DEB || status=$?
rm -f install_manifest.txt
[ -z "$kept" ] || mv "$kept" install_manifest.txt
exit "$status"
