#!/bin/sh
# The set-up script against stand-ins for dpkg-query, id and apt-get: silent when everything is
# there; for a user, the one install line naming exactly what is missing, and a failure; for
# root, apt-get update and then the install of exactly what is missing.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
failures=0

# dpkg-query reports every package asked about as installed except those in $MISSING, which it
# reports as removed ("rc") or not at all, as the real one does for an unknown name.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
shift 2
for p in "$@"; do
  case " $MISSING " in
    *" $p "*) [ "$p" = tmux ] && echo "$p rc " ;;
    *) echo "$p ii " ;;
  esac
done
STUB
printf '#!/bin/sh\necho "$FAKE_UID"\n' > "$work/bin/id"
printf '#!/bin/sh\necho "apt-get $*" >> "$APT_LOG"\n' > "$work/bin/apt-get"
chmod +x "$work/bin/"*

check() {  # name, uid, missing packages, expected status, expected stderr, expected apt-get calls
  : > "$work/apt.log"
  PATH="$work/bin:$PATH" FAKE_UID=$2 MISSING=$3 APT_LOG="$work/apt.log" \
    sh "$script" > "$work/out" 2> "$work/err"
  status=$?
  if [ "$status" -ne "$4" ] || [ "$(cat "$work/err")" != "$5" ] ||
     [ "$(cat "$work/apt.log")" != "$6" ] || [ -s "$work/out" ]; then
    echo "FAIL: $1: status $status"
    echo "--- stderr:"; cat "$work/err"; echo "--- apt-get:"; cat "$work/apt.log"
    failures=$((failures + 1))
  fi
}

check "all there, as a user" 1000 "" 0 "" ""
check "all there, as root" 0 "" 0 "" ""
check "missing, as a user" 1000 "tmux scdoc" 1 "setup-deps: missing Debian packages; as root, run:
  apt-get update && apt-get install -y --no-install-recommends tmux scdoc" ""
check "missing, as root" 0 "libgtest-dev file" 0 "setup-deps: installing libgtest-dev file" \
  "apt-get update
apt-get install -y --no-install-recommends libgtest-dev file"

[ "$failures" -eq 0 ]
