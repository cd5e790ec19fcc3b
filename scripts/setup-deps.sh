#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian packages that building, testing and packaging Lapsekeeper need, and their set-up.
#
# Usage: setup-deps.sh [TARGET...] [--list]
#
# Each TARGET names what is about to be done, and only its packages are asked for:
#   build      the programs and their manual pages (`make`, `make run`, `make install`)
#   test       the tests (`make test`, `make sanitize`, `make soak`)
#   bench      the benchmarks
#   package    the Debian package
#   check      the checks CI makes of the package, the scripts and the systemd units
#   fuzz       the fuzz targets
#   bigendian  the tests built for s390x and run under qemu-user
#   windows    the Windows build, its zip and its tests under wine
# With no TARGET, build. Installs whatever of them is missing when run as root, waiting for
# another apt or dpkg to finish rather than failing; otherwise prints the one command that would
# install them and fails, so that a build never starts half equipped. With --list it only prints
# the list.
set -euf  # no file name patterns: package lists are split on blanks alone

list=false
targets=
for word in "$@"; do
  case $word in
    --list) list=true ;;
    build | test | bench | package | check | fuzz | bigendian | windows) targets="$targets $word" ;;
    *) echo "setup-deps: unknown target '$word'" >&2; exit 64 ;;
  esac
done
[ -n "$targets" ] || targets=build

# The first of the names given that is installed, else the first this release of Debian knows.
pick() {
  for name in "$@"; do
    case $(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null) in
      ?[itW]*) echo "$name"; return ;;
    esac
  done
  for name in "$@"; do
    if apt-cache show --no-all-versions "$name" >/dev/null 2>&1; then
      echo "$name"
      return
    fi
  done
  echo "$1"
}

# The compiler runtimes of clang's own version (libFuzzer and the sanitizers): one package on
# newer releases, one named after the version on older ones.
clang_runtime() {
  version=$( { dpkg-query -W -f='${Depends}\n' clang 2>/dev/null ||
               apt-cache show --no-all-versions clang 2>/dev/null; } |
             sed -n 's/.*clang-\([0-9][0-9]*\).*/\1/p' | head -n 1)
  pick libclang-rt-dev ${version:+libclang-rt-$version-dev libclang-common-$version-dev}
}

# What each is for: the build (cmake, ninja-build, g++, make; scdoc for the manual pages; iconv
# from libc-bin for `make run`; ICU for lkusers --transliterate, whose runtime library the
# package's dependencies name, as dpkg-shlibdeps finds it); the tests (GoogleTest and GoogleMock;
# tmux and script from bsdutils for the console tests; libfaketime, preloaded, to start the
# shipped program and the nightly job at a fixed date; fiu-utils for the program under random I/O
# failures; strace for the system calls of a run's syncs; man-db and groff-base for the manual
# pages' render check); the package (dpkg-dev for dpkg-shlibdeps, which needs file); the checks
# (lintian, shellcheck, systemd-analyze, clang-format for the sources' layout).
build_packages="cmake ninja-build g++ make scdoc libc-bin libicu-dev"
packages=
for target in $targets; do
  case $target in
    build) packages="$packages $build_packages" ;;
    test) packages="$packages $build_packages libgtest-dev libgmock-dev tmux bsdutils libfaketime
                    fiu-utils man-db groff-base strace" ;;
    bench) packages="$packages $build_packages libbenchmark-dev" ;;
    package) packages="$packages $build_packages dpkg-dev file" ;;
    check) packages="$packages lintian shellcheck systemd clang-format" ;;
    fuzz) packages="$packages cmake ninja-build make clang libicu-dev $(clang_runtime)" ;;
    bigendian) packages="$packages cmake ninja-build make libgtest-dev libgmock-dev
                         g++-s390x-linux-gnu qemu-user" ;;
    windows) packages="$packages $build_packages man-db libgtest-dev g++-mingw-w64-x86-64
                       $(pick wine64 wine) zip bsdextrautils" ;;
  esac
done
# Each once, in the order first asked for.
# shellcheck disable=SC2086
packages=$(printf '%s\n' $packages | awk '!seen[$0]++' | tr '\n' ' ')
packages=${packages% }

if $list; then
  echo "$packages"
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup-deps: not a Debian system; install the equivalents of: $packages" >&2
  exit 1
fi

# One query for the lot. A package counts as there when dpkg has unpacked and configured it,
# also while its triggers are still pending or awaited: its files are in place.
# shellcheck disable=SC2086
installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $packages 2>/dev/null |
            awk 'substr($2, 2, 1) ~ /[itW]/ { print $1 }' | tr '\n' ' ')
missing=
for package in $packages; do
  case " $installed " in
    *" $package "*) ;;
    *) missing="$missing $package" ;;
  esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing Debian packages; as root, run:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends$missing" >&2
  exit 1
fi

# apt-get, waiting up to ten minutes for an apt or dpkg that holds its locks to finish.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt_get() {
  tries=60
  while :; do
    if apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$log"; then
      cat "$log" >&2
      return 0
    fi
    cat "$log" >&2
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ] || ! grep -q 'Could not get lock\|Unable to acquire\|Unable to lock' "$log"; then
      return 1
    fi
    echo "setup-deps: another apt or dpkg is running; trying again in 10 seconds" >&2
    sleep 10
  done
}

echo "setup-deps: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt_get update
# shellcheck disable=SC2086  # one word per package
apt_get install -y --no-install-recommends $missing
