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
# ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:?usage: scripts/packages.sh OUTDIR}")"
jobs=${ONDAVI_JOBS:-$(nproc)}

# step TEXT: a heading, with the seconds since the start.
step() { echo "== packages: $* (at $SECONDS s)"; }

# preset_object NAME [CMAKE ARGUMENT...]: configures build/NAME if it is not
# yet (for the object alone), builds the object; sets dir to the folder.
preset_object() {
  local preset=$1
  shift
  dir="build/$preset"
  [ -f "$dir/CMakeCache.txt" ] || cmake --preset "$preset" -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target ondavi_tilde >/dev/null
}

strip_tool() { sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$1/CMakeCache.txt"; }

# The archives' entries, per archive: platform tags, built files, names in
# the archive, strip tools.
declare -A tags objects names strips
add() {  # add ARCHIVE TAG FILE NAME STRIP
  tags[$1]+="|$2" objects[$1]+="|$PWD/$3" names[$1]+="|$4" strips[$1]+="|$5"
}
also_for() { tags[$1]+="|$2"; }  # also_for ARCHIVE TAG: a platform the last file serves too

# The hosts, prepared once; their scripts also install qemu and wine.
step "the hosts"
for host in pd055 pd64 arm64 armhf pd051 pd051-arm64 pd051-armhf pd055-arm64 windows deken; do
  ONDAVI_JOBS="$jobs" scripts/hosts.sh "$host" >/dev/null
done
include055="$(scripts/hosts.sh pd055 --include)"

step "building"
ZIG=$(scripts/hosts.sh zig)
export ZIG
# Zig's builds strip with LLVM's tool, which reads every processor's files.
zig_strip=$(command -v llvm-strip-14)
preset_object zig-linux
settings="$PWD/$dir/dek-settings.cmake"
add linux Linux-amd64-32 "$dir/ondavi~.pd_linux" ondavi~.pd_linux "$zig_strip"
preset_object zig-linux64 -DPD_INCLUDE_DIR="$include055"
add linux Linux-amd64-64 "$dir/ondavi~.linux-amd64-64.so" ondavi~.linux-amd64-64.so "$zig_strip"
preset_object zig-linux-arm64
add linux Linux-arm64-32 "$dir/ondavi~.pd_linux" ondavi~.l_arm64 "$zig_strip"
preset_object zig-linux-arm64-64 -DPD_INCLUDE_DIR="$include055"
add linux Linux-arm64-64 "$dir/ondavi~.linux-arm64-64.so" ondavi~.linux-arm64-64.so "$zig_strip"
preset_object zig-linux-armv6
add linux Linux-armv6-32 "$dir/ondavi~.pd_linux" ondavi~.l_arm "$zig_strip"
preset_object windows
add windows Windows-amd64-32 "$dir/ondavi~.dll" ondavi~.dll "$(strip_tool "$dir")"
preset_object windows64 -DPD_INCLUDE_DIR="$include055"
add windows Windows-amd64-64 "$dir/ondavi~.windows-amd64-64.dll" ondavi~.windows-amd64-64.dll "$(strip_tool "$dir")"
# The universal file is signed (arm64): packed as built, never stripped.
step "the macOS build (scripts/macos.sh)"
ONDAVI_JOBS="$jobs" scripts/macos.sh
add darwin Darwin-amd64-32 build/macos/ondavi~.d_fat ondavi~.d_fat none
also_for darwin Darwin-arm64-32

step "packing into $out"
mkdir -p "$out"
rm -f "$out"/ondavi~*.dek "$out"/ondavi~*.dek.txt "$out"/ondavi~*.dek.sha256
for archive in linux windows darwin; do
  cmake -DSETTINGS="$settings" -DOUTDIR="$out" -DSTAGE="$out/stage-$archive" \
        -DPLATFORMS="${tags[$archive]#|}" -DOBJECTS="${objects[$archive]#|}" \
        -DNAMES="${names[$archive]#|}" -DSTRIPS="${strips[$archive]#|}" -P cmake/pkg/make_dek.cmake
  rm -rf "$out/stage-$archive"
done

step "what deken offers each platform"
tests/packaging/deken_offers.sh "$out" "$(scripts/hosts.sh deken)"
step "loading them in every host"
tests/packaging/packages_load.sh "$out"
step "done"
