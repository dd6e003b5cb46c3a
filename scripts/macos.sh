#!/usr/bin/env bash
# Builds ondavi~ with the Zig toolchain (installed by scripts/hosts.sh zig):
#   build-macos/ondavi~.d_fat          macOS, x86_64 (10.13) and arm64 (11.0)
#   build-zig-linux/ondavi~.pd_linux   x86-64 Linux, same compiler and libc++
# then checks the universal file (tests/macos/check_fat.sh) and, given the
# end-to-end test binary of a native build, runs it against the Zig-built
# Linux object in the real Pd:
#   scripts/macos.sh [build/tests/ondavi_e2e]
set -euo pipefail
cd "$(dirname "$0")/.."
e2e=${1:-}
jobs=${ONDAVI_JOBS:-$(nproc)}
zig=$(scripts/hosts.sh zig)

build() {  # build DIR TOOLCHAIN
  cmake -S . -B "$1" --toolchain "cmake/toolchains/$2.cmake" -DZIG="$zig" \
        -DCMAKE_BUILD_TYPE=Release -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF >/dev/null
  cmake --build "$1" -j"$jobs" --target ondavi_tilde
}
build build-macos-x86_64 zig-macos-x86_64
build build-macos-arm64 zig-macos-arm64
build build-zig-linux zig-linux-x86_64

mkdir -p build-macos
slices=$(find build-macos-x86_64 build-macos-arm64 -maxdepth 1 -type f -name "ondavi~.*")
# shellcheck disable=SC2086  # two paths without blanks
llvm-lipo-14 -create $slices -output build-macos/ondavi~.d_fat
tests/macos/check_fat.sh build-macos/ondavi~.d_fat

if [ -n "$e2e" ]; then
  ONDAVI_MODULE_DIR="$PWD/build-zig-linux" "$e2e"
fi
