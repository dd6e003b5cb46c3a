#!/usr/bin/env bash
# Builds the object for every platform, packs the package manager's (deken)
# archives into OUTDIR, and loads them in every host
# (tests/packaging/packages_load.sh):
#   scripts/packages.sh OUTDIR
#   ondavi~[v0.1.0](Linux-amd64-32)(Linux-amd64-64)(Linux-arm64-32)(Linux-armv7-32).dek
#       ondavi~.pd_linux (x86-64), ondavi~.linux-amd64-64.so (Pd64),
#       ondavi~.l_arm64, ondavi~.l_arm (armv7, hard float)
#   ondavi~[v0.1.0](Windows-amd64-32).dek    ondavi~.dll (x64)
#   ondavi~[v0.1.0](Darwin-fat-32).dek       ondavi~.d_fat (x86_64 and arm64)
# each with its objects list (.dek.txt) and SHA-256 (.dek.sha256).
#
# One archive for Linux: its binaries' names never meet, each Linux Pd
# opens its own from the one folder (the test checks it in each), and Pd and
# Pd64, which Debian installs side by side, share the user's externals
# folder, where a second ondavi~/ of another archive would replace the first.
# Windows and macOS users get their binary alone.
#
# The builds are the presets' (release, pd64, arm64, armhf, windows) and
# scripts/macos.sh's; a build folder already configured (by the stages that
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

# The hosts, prepared once; their scripts also install the cross compilers,
# qemu and wine.
step "the hosts"
for host in pd055 pd64 arm64 armhf windows; do ONDAVI_JOBS="$jobs" scripts/hosts.sh "$host" >/dev/null; done

step "building"
preset_object release
settings="$PWD/$dir/dek-settings.cmake"
add linux Linux-amd64-32 "$dir/ondavi~.pd_linux" ondavi~.pd_linux "$(strip_tool "$dir")"
preset_object pd64 -DPD_INCLUDE_DIR="$(scripts/hosts.sh pd055 --include)"
add linux Linux-amd64-64 "$dir/ondavi~.linux-amd64-64.so" ondavi~.linux-amd64-64.so "$(strip_tool "$dir")"
preset_object arm64
add linux Linux-arm64-32 "$dir/ondavi~.pd_linux" ondavi~.l_arm64 "$(strip_tool "$dir")"
preset_object armhf
add linux Linux-armv7-32 "$dir/ondavi~.pd_linux" ondavi~.l_arm "$(strip_tool "$dir")"
preset_object windows
add windows Windows-amd64-32 "$dir/ondavi~.dll" ondavi~.dll "$(strip_tool "$dir")"
# The universal file is signed (arm64): packed as built, never stripped.
step "the macOS build (scripts/macos.sh)"
ONDAVI_JOBS="$jobs" scripts/macos.sh
add darwin Darwin-fat-32 build/macos/ondavi~.d_fat ondavi~.d_fat none

step "packing into $out"
mkdir -p "$out"
rm -f "$out"/ondavi~*.dek "$out"/ondavi~*.dek.txt "$out"/ondavi~*.dek.sha256
for archive in linux windows darwin; do
  cmake -DSETTINGS="$settings" -DOUTDIR="$out" -DSTAGE="$out/stage-$archive" \
        -DPLATFORMS="${tags[$archive]#|}" -DOBJECTS="${objects[$archive]#|}" \
        -DNAMES="${names[$archive]#|}" -DSTRIPS="${strips[$archive]#|}" -P cmake/pkg/make_dek.cmake
  rm -rf "$out/stage-$archive"
done

step "loading them in every host"
tests/packaging/packages_load.sh "$out"
step "done"
