#!/bin/sh
# SPDX-License-Identifier: MIT
# The set-up script against stand-ins for dpkg-query, apt-cache, id, apt-get and sleep: silent when
# everything is there, also a package whose triggers are still pending; for a user, the one
# install line naming exactly what is missing, and a failure; for root, apt-get update and then
# the install of exactly what is missing, waiting while another apt holds the lock; each target
# asking for its own packages only, and the compiler runtime named as the release names it.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0

# dpkg-query -W [-f=FORMAT] PACKAGE...: each package is installed ("ii") except those in
# $MISSING, reported as removed ("rc", tmux) or not at all (the others, as the real one does for
# an unknown name), and those in $TRIGGERS, installed with their triggers pending ("it").
# clang depends on clang-$CLANG.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
shift
format='${Package} ${db:Status-Abbrev}\n'
case $1 in -f=*) format=${1#-f=}; shift ;; esac
found=0
for p in "$@"; do
  status='ii '
  case " $MISSING " in *" $p "*) [ "$p" = tmux ] || continue; status='rc ' ;; esac
  case " ${TRIGGERS:-} " in *" $p "*) status='it ' ;; esac
  found=1
  case $format in
    *Package*) echo "$p $status" ;;
    *Depends*) echo "clang-${CLANG:-14} (>= ${CLANG:-14}~)" ;;
    *) printf '%s' "$status" ;;
  esac
done
[ "$found" -eq 1 ]
STUB
# apt-cache show --no-all-versions NAME: known when NAME is in $KNOWN.
cat > "$work/bin/apt-cache" <<'STUB'
#!/bin/sh
case " ${KNOWN:-} " in *" $3 "*) echo "Package: $3"; echo "Depends: clang-${CLANG:-14} (>= ${CLANG:-14}~)" ;; *) exit 100 ;; esac
STUB
cat > "$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
# apt-get fails as when another apt holds the lock for the first $LOCKED calls.
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$APT_LOG"
calls=$(wc -l < "$APT_LOG")
if [ "$calls" -le "${LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 7 (apt-get)" >&2
  exit 100
fi
STUB
cat > "$work/bin/sleep" <<'STUB'
#!/bin/sh
echo "sleep $*" >> "$APT_LOG"
STUB
chmod +x "$work/bin/"*

run() {  # uid, missing packages, script arguments...; its status, output and apt log in $work
  uid=$1
  MISSING=$2
  shift 2
  : > "$work/apt.log"
  status=0
  PATH="$work/bin:$PATH" FAKE_UID=$uid MISSING=$MISSING APT_LOG="$work/apt.log" \
    sh "$script" "$@" > "$work/out" 2> "$work/err" || status=$?
}

check() {  # name, uid, missing packages, expected status, stderr, apt-get calls; for `test`
  name=$1
  want_status=$4
  want_err=$5
  want_apt=$6
  run "$2" "$3" test
  if [ "$status" -ne "$want_status" ] || [ "$(cat "$work/err")" != "$want_err" ] ||
     [ "$(cat "$work/apt.log")" != "$want_apt" ] || [ -s "$work/out" ]; then
    echo "FAIL: $name: status $status"
    echo "--- stderr:"; cat "$work/err"; echo "--- apt-get:"; cat "$work/apt.log"
    failures=$((failures + 1))
  fi
}

apt='apt-get -o DPkg::Lock::Timeout=600'
check "all there, as a user" 1000 "" 0 "" ""
check "all there, as root" 0 "" 0 "" ""
TRIGGERS="tmux scdoc" check "triggers pending" 0 "" 0 "" ""
check "missing, as a user" 1000 "tmux scdoc" 1 "setup-deps: missing Debian packages; as root, run:
  apt-get update && apt-get install -y --no-install-recommends scdoc tmux" ""
check "missing, as root" 0 "libgtest-dev fiu-utils" 0 "setup-deps: installing libgtest-dev fiu-utils" \
  "$apt update
$apt install -y --no-install-recommends libgtest-dev fiu-utils"
LOCKED=1 check "another apt running" 0 "tmux" 0 "setup-deps: installing tmux
E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 7 (apt-get)
setup-deps: another apt or dpkg is running; trying again in 10 seconds" "$apt update
sleep 10
$apt update
$apt install -y --no-install-recommends tmux"

# Each target's packages, and none of another's: trying the sample needs no test or fuzz tools.
list() {  # target...; the list in $work/out
  run 0 "${MISSING:-}" "$@" --list
  [ "$status" -eq 0 ] || { echo "FAIL: --list $*: status $status"; failures=$((failures + 1)); }
}
has() {  # what, packages that must and must not be in the list (!name)
  what=$1
  shift
  for want in "$@"; do
    case $want in
      !*) grep -qw -- "${want#!}" "$work/out" && { echo "FAIL: $what lists ${want#!}"; failures=$((failures + 1)); } ;;
      *) grep -qw -- "$want" "$work/out" || { echo "FAIL: $what lacks $want"; failures=$((failures + 1)); } ;;
    esac
  done
}
list build
has build cmake ninja-build g++ scdoc !clang !libgtest-dev !libbenchmark-dev !fiu-utils !tmux !lintian
list test
has test cmake libgtest-dev tmux libfaketime fiu-utils !clang !libbenchmark-dev
list package check
has "package check" dpkg-dev lintian shellcheck systemd clang-format !libgtest-dev

# The fuzzing runtime: the one installed, else the first name the release has.
list fuzz
has "fuzz, with libclang-rt-dev installed" clang libclang-rt-dev !libgtest-dev
MISSING="libclang-rt-dev" list fuzz
has "fuzz, with libclang-rt-14-dev installed" libclang-rt-14-dev !libclang-rt-dev
CLANG=16 KNOWN="clang libclang-rt-16-dev" run 0 "clang libclang-rt-dev libclang-rt-16-dev libclang-common-16-dev" \
  fuzz --list
has "fuzz on a release that names it after clang 16" libclang-rt-16-dev !libclang-rt-dev

[ "$failures" -eq 0 ]
