#!/bin/sh
# The Debian packages that building, testing and packaging Lapsekeeper need, and their set-up.
# Installs whatever of them is missing when run as root; otherwise prints the one command that
# would install them and fails, so that a build never starts half equipped. With --list it only
# prints the list. A build for another machine names its extra packages: `bigendian` (the s390x
# cross compiler and qemu-user), `windows` (the mingw-w64 cross compiler, wine, zip, and col from
# bsdextrautils for the plain-text manual).
set -eu

packages="
  cmake ninja-build g++ make clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux bsdutils libc-bin faketime fiu-utils
  scdoc man-db groff-base
  dpkg-dev file
"
# What each is for: the build (cmake, ninja-build, g++, make); the fuzz targets (clang with its
# libFuzzer and sanitizer runtimes); the tests and benchmarks (GoogleTest, GoogleMock, Google
# Benchmark); the console tests (tmux, and script from bsdutils), the shipped program at a fixed
# date (faketime) and under random I/O failures (fiu-utils), and `make run` (iconv from libc-bin);
# the manual pages and their render check (scdoc, man-db, groff-base); the Debian package
# (dpkg-dev for dpkg-shlibdeps, which needs file).

case "${1:-}" in
  bigendian) packages="$packages g++-s390x-linux-gnu qemu-user"; shift ;;
  windows) packages="$packages g++-mingw-w64-x86-64 wine64 zip bsdextrautils"; shift ;;
esac

if [ "${1:-}" = --list ]; then
  echo $packages
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup-deps: not a Debian system; install the equivalents of: $(echo $packages)" >&2
  exit 1
fi

# One query for the lot: a package counts only when dpkg says it is installed ("ii").
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $packages 2>/dev/null |
            awk '$2 == "ii" { print $1 }')
missing=
for package in $packages; do
  case " $(echo $installed) " in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0

command="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing Debian packages; as root, run:" >&2
  echo "  apt-get update && $command" >&2
  exit 1
fi
echo "setup-deps: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update
$command
