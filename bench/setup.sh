#!/bin/sh
# Installs what `make bench` needs and a fresh Debian machine lacks: the compiler, CMake and
# Ninja. Google Benchmark is optional; the micro benchmarks are built only when it is there.
set -eu
missing=
command -v cmake >/dev/null || missing="$missing cmake"
command -v ninja >/dev/null || missing="$missing ninja-build"
command -v g++ >/dev/null || missing="$missing g++"
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
