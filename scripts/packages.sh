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
# The hosts, the builds, the packing and the loading are stages
# (scripts/lib/stages.sh), each timed.  ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:?usage: scripts/packages.sh OUTDIR}")"
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh

# The archives' entries: archive, platform tag, the preset that builds the
# file (macos: scripts/macos.sh), the built file, its name in the archive.
entries=(
  "linux Linux-amd64-32 release ondavi~.pd_linux ondavi~.pd_linux"
  "linux Linux-amd64-64 pd64 ondavi~.linux-amd64-64.so ondavi~.linux-amd64-64.so"
  "linux Linux-arm64-32 arm64 ondavi~.pd_linux ondavi~.l_arm64"
  "linux Linux-armv7-32 armhf ondavi~.pd_linux ondavi~.l_arm"
  "windows Windows-amd64-32 windows ondavi~.dll ondavi~.dll"
  "darwin Darwin-fat-32 macos ondavi~.d_fat ondavi~.d_fat"
)

# The hosts, prepared once; their scripts also install the cross compilers,
# qemu and wine.
hosts() {
  local host
  for host in pd055 pd64 arm64 armhf windows; do scripts/hosts.sh "$host" >/dev/null; done
}

# object PRESET [CMAKE ARGUMENT...]: the object alone, in the preset's folder
# (configured for the object alone if it is not configured yet).
object() {
  local preset=$1
  shift
  build_preset "$preset" --keep --target ondavi_tilde -DONDAVI_TESTS=OFF -DONDAVI_BENCH=OFF "$@"
}

objects() {
  object release
  object pd64 -DPD_INCLUDE_DIR="$(scripts/hosts.sh pd055 --include)"
  object arm64
  object armhf
  object windows
}

strip_tool() { sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "build/$1/CMakeCache.txt"; }

# pack: the three archives, from the entries.  The universal file is signed
# (arm64): packed as built, never stripped.
pack() {
  local archive entry a tag preset file name tags objects names strips
  mkdir -p "$out"
  rm -f "$out"/ondavi~*.dek "$out"/ondavi~*.dek.txt "$out"/ondavi~*.dek.sha256
  for archive in linux windows darwin; do
    tags="" objects="" names="" strips=""
    for entry in "${entries[@]}"; do
      read -r a tag preset file name <<<"$entry"
      [ "$a" = "$archive" ] || continue
      tags+="|$tag" objects+="|$PWD/build/$preset/$file" names+="|$name"
      if [ "$preset" = macos ]; then strips+="|none"; else strips+="|$(strip_tool "$preset")"; fi
    done
    cmake -DSETTINGS="$PWD/build/release/dek-settings.cmake" -DOUTDIR="$out" -DSTAGE="$out/stage-$archive" \
          -DPLATFORMS="${tags#|}" -DOBJECTS="${objects#|}" -DNAMES="${names#|}" -DSTRIPS="${strips#|}" \
          -P cmake/pkg/make_dek.cmake
    rm -rf "$out/stage-$archive"
  done
}

stage hosts hosts
stage objects objects
stage macos scripts/macos.sh
stage packing after objects after macos pack
stage loading after packing tests/packaging/packages_load.sh "$out"
stages_report
