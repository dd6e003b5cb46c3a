#!/usr/bin/env bash
# Runs the end-to-end suites in every other Linux host, and the unit tests
# built for ARM under qemu-user:
#   Pd 0.55 (x86-64)      the native object
#   arm64, armhf Pd 0.53  the object cross-built for each, under qemu
# Expects the native build in build/ (scripts/test.sh makes it); the hosts
# are prepared by scripts/hosts.sh, once.  ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ONDAVI_JOBS:-$(nproc)}
e2e=build/tests/ondavi_e2e
[ -x "$e2e" ] || { echo "test-hosts: build the native tests first (build/)" >&2; exit 1; }

echo "== e2e in Pd 0.55"
ONDAVI_PD="$(scripts/hosts.sh pd055)" ctest --test-dir build --output-on-failure -j"$jobs" -L e2e

for arch in arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf; do
  host=${arch%%:*} triple=${arch#*:}
  pd="$(scripts/hosts.sh "$host")"
  toolchain="$PWD/cmake/toolchains/$triple.cmake"

  # GoogleTest for the target: Debian packages it for amd64 only.
  gtest="$PWD/build-gtest-$host/prefix"
  if [ ! -f "$gtest/lib/libgtest.a" ]; then
    cmake -S /usr/src/googletest -B "build-gtest-$host" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build "build-gtest-$host" -j"$jobs" >/dev/null
    cmake --install "build-gtest-$host" >/dev/null
  fi
  cmake -S . -B "build-$host" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release -DONDAVI_BENCH=OFF \
    -DONDAVI_TARGET_PREFIX="$gtest" >/dev/null
  cmake --build "build-$host" -j"$jobs" --target ondavi_tilde ondavi_unit

  echo "== unit tests for $host under qemu"
  ctest --test-dir "build-$host" --output-on-failure -j"$jobs" -L unit
  echo "== e2e in $host Pd under qemu"
  ONDAVI_PD="$pd" ONDAVI_MODULE_DIR="$PWD/build-$host" ONDAVI_PD_SLOWDOWN=20 \
    ctest --test-dir build --output-on-failure -j"$jobs" -L e2e
done
