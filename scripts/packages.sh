#!/usr/bin/env bash
# Builds the object for every platform, packs the package manager's (deken)
# archives into OUTDIR, and tests them (tests/packaging/packages_load.sh,
# tests/packaging/deken_offers.sh):
#   scripts/packages.sh OUTDIR
#   ondavi~[v0.1.0](Linux-amd64-32)(Linux-amd64-64)(Linux-arm64-32)(Linux-arm64-64)(Linux-armv6-32).dek
#       ondavi~.pd_linux (x86-64), ondavi~.linux-amd64-64.so (Pd64),
#       ondavi~.l_arm64, ondavi~.linux-arm64-64.so (Pd64 on arm64),
#       ondavi~.l_arm (ARMv6 with VFPv2, hard float: every Raspberry Pi)
#   ondavi~[v0.1.0](Windows-amd64-32)(Windows-amd64-64).dek
#       ondavi~.dll, ondavi~.windows-amd64-64.dll (Pd64)
#   ondavi~[v0.1.0](Darwin-amd64-32)(Darwin-arm64-32).dek
#       ondavi~.d_fat (x86_64 and arm64 slices)
# each with its objects list (.dek.txt) and SHA-256 (.dek.sha256).  The
# macOS tags are the processors Pd reports on a Mac (deken offers an archive
# only where one of its tags is the Pd's own), one per slice.
#
# One archive per system: its binaries' names never meet, each Pd opens its
# own from the one folder (the test checks it in each), and Pd and Pd64,
# which install side by side, share the user's externals folder, where a
# second ondavi~/ of another archive would replace the first.
#
# The Linux objects are built with Zig for glibc 2.28 (presets zig-linux,
# zig-linux64, zig-linux-arm64, zig-linux-arm64-64, zig-linux-armv6), the
# Windows ones with mingw-w64 (windows, windows64), the macOS one by
# scripts/macos.sh; a build folder already configured (by the stages that
# test those platforms) is built again only as far as it is out of date.
# The hosts, the builds, the packing and the loading are stages
# (scripts/lib/stages.sh), each timed.  ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:?usage: scripts/packages.sh OUTDIR}")"
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh

# The archives' entries: archive, platform tags (|: more than one that the
# file serves), the preset that builds the file (macos: scripts/macos.sh),
# the built file, its name in the archive, and what strips it there: llvm
# (LLVM's llvm-strip-14, which reads every processor's files: Zig's builds),
# cmake (the build's own strip tool), none (the universal file is signed,
# for arm64: packed as built).
entries=(
  "linux Linux-amd64-32 zig-linux ondavi~.pd_linux ondavi~.pd_linux llvm"
  "linux Linux-amd64-64 zig-linux64 ondavi~.linux-amd64-64.so ondavi~.linux-amd64-64.so llvm"
  "linux Linux-arm64-32 zig-linux-arm64 ondavi~.pd_linux ondavi~.l_arm64 llvm"
  "linux Linux-arm64-64 zig-linux-arm64-64 ondavi~.linux-arm64-64.so ondavi~.linux-arm64-64.so llvm"
  "linux Linux-armv6-32 zig-linux-armv6 ondavi~.pd_linux ondavi~.l_arm llvm"
  "windows Windows-amd64-32 windows ondavi~.dll ondavi~.dll cmake"
  "windows Windows-amd64-64 windows64 ondavi~.windows-amd64-64.dll ondavi~.windows-amd64-64.dll cmake"
  "darwin Darwin-amd64-32|Darwin-arm64-32 macos ondavi~.d_fat ondavi~.d_fat none"
)

# The hosts, prepared once; their scripts also install qemu and wine.
hosts() {
  local host
  for host in pd055 pd64 arm64 armhf pd051 pd051-arm64 pd051-armhf pd055-arm64 windows deken; do
    scripts/hosts.sh "$host" >/dev/null
  done
}

# object PRESET [CMAKE ARGUMENT...]: the object alone, in the preset's folder
# (configured for the object alone if it is not configured yet).
object() {
  local preset=$1
  shift
  build_preset "$preset" --keep --target ondavi_tilde -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF "$@" >/dev/null
}

# objects: every entry's object but the macOS one.
objects() {
  local include055
  include055=$(scripts/hosts.sh pd055 --include)
  ZIG=$(scripts/hosts.sh zig)
  export ZIG
  object zig-linux
  object zig-linux64 -DPD_INCLUDE_DIR="$include055"
  object zig-linux-arm64
  object zig-linux-arm64-64 -DPD_INCLUDE_DIR="$include055"
  object zig-linux-armv6
  object windows
  object windows64 -DPD_INCLUDE_DIR="$include055"
  glibc_sines
}

# glibc_sines: no Linux object defines a sin or sinf of its own.  Zig links
# its support library in, whose sines would stand in for glibc's wherever
# the plain names are called ("testsine" did); the objects ask for glibc's
# by their versioned names.
glibc_sines() {
  local entry a tag preset file rest symbols own
  for entry in "${entries[@]}"; do
    read -r a tag preset file rest <<<"$entry"
    [ "$a" = linux ] || continue
    symbols=$(llvm-nm-14 --defined-only "build/$preset/$file") || return 1
    own=$(awk '$3 == "sin" || $3 == "sinf"' <<<"$symbols")
    [ -z "$own" ] || { echo "packages: build/$preset/$file defines its own sine: $own" >&2; return 1; }
  done
}

# strip_of PRESET HOW: the strip tool of an entry.
strip_of() {
  case $2 in
    llvm) command -v llvm-strip-14 ;;
    cmake) sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "build/$1/CMakeCache.txt" ;;
    none) echo none ;;
  esac
}

# pack: the three archives, from the entries.
pack() {
  local archive entry a tag preset file name strip tags objects names strips
  mkdir -p "$out"
  rm -f "$out"/ondavi~*.dek "$out"/ondavi~*.dek.txt "$out"/ondavi~*.dek.sha256
  for archive in linux windows darwin; do
    tags="" objects="" names="" strips=""
    for entry in "${entries[@]}"; do
      read -r a tag preset file name strip <<<"$entry"
      [ "$a" = "$archive" ] || continue
      tags+="|$tag" objects+="|$PWD/build/$preset/$file" names+="|$name" strips+="|$(strip_of "$preset" "$strip")"
    done
    cmake -DSETTINGS="$PWD/build/zig-linux/dek-settings.cmake" -DOUTDIR="$out" -DSTAGE="$out/stage-$archive" \
          -DPLATFORMS="${tags#|}" -DOBJECTS="${objects#|}" -DNAMES="${names#|}" -DSTRIPS="${strips#|}" \
          -P cmake/pkg/make_dek.cmake
    rm -rf "$out/stage-$archive"
  done
}

# offers: what deken offers each platform.
offers() {
  local deken
  deken=$(scripts/hosts.sh deken)
  tests/packaging/deken_offers.sh "$out" "$deken"
}

stage hosts hosts
stage objects objects
stage macos scripts/macos.sh
stage packing after objects after macos pack
stage "deken offers" after packing offers
stage loading after packing tests/packaging/packages_load.sh "$out"
stages_report
