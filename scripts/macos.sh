#!/usr/bin/env bash
# Builds ondavi~ with the Zig toolchain (installed by scripts/hosts.sh zig):
#   build/macos/ondavi~.d_fat          macOS, x86_64 (10.13) and arm64 (11.0)
#   build/zig-linux/ondavi~.pd_linux   x86-64 Linux, same compiler and libc++
# then checks the universal file (tests/macos/check_fat.sh) and, given the
# end-to-end test binary of a native build, runs it against the Zig-built
# Linux object in the real Pd:
#   scripts/macos.sh [build/tests/tests/ondavi_e2e]
# (presets macos-x86_64, macos-arm64 and zig-linux)
set -euo pipefail
cd "$(dirname "$0")/.."
e2e=${1:-}
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
ZIG=$(scripts/hosts.sh zig)

export ZIG
build_preset macos-x86_64
build_preset macos-arm64
build_preset zig-linux

mkdir -p build/macos
llvm-lipo-14 -create build/macos-x86_64/ondavi~.pd_darwin build/macos-arm64/ondavi~.pd_darwin \
  -output build/macos/ondavi~.d_fat
tests/macos/check_fat.sh build/macos/ondavi~.d_fat

if [ -n "$e2e" ]; then
  ONDAVI_MODULE_DIR="$PWD/build/zig-linux" "$e2e"
fi
