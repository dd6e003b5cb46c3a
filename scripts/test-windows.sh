#!/usr/bin/env bash
# The Windows build and its tests, all here:
# - the Windows Pd under wine (scripts/hosts.sh windows), and GoogleTest
#   cross-built with mingw-w64, each made once into the hosts cache;
# - the `windows` preset (build/windows): ondavi~.dll and the unit tests;
#   its tests are what the DLL imports and exports, that it loads and plays
#   in the Windows Pd, and the unit tests, run under wine;
# - the end-to-end suites of the native build (the `tests` preset, built
#   here if it is not yet), run against the Windows Pd and ondavi~.dll: the
#   expected signals are computed on this machine, so the Windows object
#   passes only with the Linux bits;
# - the same for Pd64: the `windows64` preset (build/windows64), its imports
#   against pd64.dll, the end-to-end suites in the Windows Pd64 (0.53, which
#   has no multichannel signals), and, with a stand-in pd64.dll of a later
#   Pd64, that it finds the multichannel functions there
#   (tests/windows/pd64_multichannel.sh).
# The tests are stages (scripts/lib/stages.sh): a failing one does not stop
# the others.  ONDAVI_JOBS: parallel jobs (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=lib/build.sh
. scripts/lib/build.sh
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh
# shellcheck source=lib/pd.sh
. scripts/lib/pd.sh
hosts="${ONDAVI_HOSTS:-$HOME/.cache/ondavi/hosts}"

pd="$(scripts/hosts.sh windows)"

gtest="$hosts/windows/gtest"
if [ ! -f "$gtest/lib/libgtest.a" ]; then
  echo "test-windows: GoogleTest for Windows"
  cmake -S /usr/src/googletest -B build/windows-gtest --toolchain "$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build build/windows-gtest >/dev/null
  cmake --install build/windows-gtest >/dev/null
fi

build_preset windows "-DONDAVI_TARGET_PREFIX=$gtest" "-DONDAVI_WINDOWS_PD=$pd"
[ -x build/tests/tests/ondavi_e2e ] || build_preset tests --target ondavi_e2e

# One wineserver for every test, kept by an idle Pd (its pid ended when the
# script ends): a server started by a test's own program would hold that
# test's output open after it ends, for about three seconds, or for good
# once the idle Pd keeps that server.  So a server that is ending (a
# previous run's) is waited for, and the server is started by programs
# whose output goes nowhere: the idle Pd, and a cmd that returns once the
# server is up.
read -r -a words <<<"$pd"
wine=("${words[@]:0:${#words[@]}-1}")
timeout 10 "${wine[@]:0:${#wine[@]}-1}" wineserver -w || true
"${words[@]}" -nogui -nosound -nomidi -noprefs -stderr </dev/null >/dev/null 2>&1 &
keeper=$!
trap 'kill "$keeper" 2>/dev/null || true' EXIT
"${wine[@]}" cmd /c exit </dev/null >/dev/null 2>&1 || true

stage "object, unit tests" ctest --preset windows
stage "end to end" pd_e2e "$pd" "$PWD/build/windows"

# Pd64: the object for it (the windows64 preset), its imports against
# pd64.dll, and the end-to-end suites in the Windows Pd64.  Pd 0.53's Pd64
# loads only NAME.dll and NAME.m_amd64 (the names of Pd), so the object runs
# there under the name of Pd's (its own name is that of later Pd64s).
pd64="$(scripts/hosts.sh windows64)"
pd_header="$(dirname "$(find "$hosts/windows/src" -maxdepth 3 -path '*/src/m_pd.h' | head -n 1)")"
build_preset windows64 "-DPD_INCLUDE_DIR=$pd_header" "-DONDAVI_WINDOWS_PD=$pd64"
mkdir -p build/windows64/pd053
cp "build/windows64/ondavi~.windows-amd64-64.dll" "build/windows64/pd053/ondavi~.dll"
stage "Pd64 imports" ctest --test-dir build/windows64 --output-on-failure -R '^windows\.imports$'
stage "Pd64 multichannel" env ONDAVI_WINE="${wine[*]}" \
  tests/windows/pd64_multichannel.sh "build/windows64/ondavi~.windows-amd64-64.dll"
stage "Pd64 end to end" pd_e2e "$pd64" "$PWD/build/windows64/pd053"
stages_report
